// The modal dialog in which the user binds the start/stop hotkey, and the taking over of a new
// binding.
#include "gui/hotkey_capture.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/worker_control.h"
#include "gui/key_binding.h"
#include "gui/modal_slot.h"
#include "gui/orlim_window.h"
#include "gui/qt_text.h"
#include "gui/window_prefs.h"

namespace gui {

QString capture_refusal(std::string_view lang) {
  return lang == "uk"
             ? QStringLiteral("Ця клавіша недоступна: F8 — аварійна зупинка, I, N, R, G натискає сам бот.")
             : QStringLiteral("Эта клавиша недоступна: F8 — аварийная остановка, I, N, R, G нажимает сам бот.");
}

namespace {

// Frees the window's modal slot however the modal run ends: the filter comes off the application,
// the slot empties and the dialog goes away with its capture object.
class CaptureSlot {
 public:
  CaptureSlot(OrlimWindow& window, QDialog* dialog) : window_(window), dialog_(dialog) { window_.set_capture(dialog); }
  ~CaptureSlot() {
    if (filter_) qApp->removeEventFilter(filter_);
    window_.set_capture(nullptr);
    if (dialog_) dialog_->deleteLater();
  }
  CaptureSlot(const CaptureSlot&) = delete;
  CaptureSlot& operator=(const CaptureSlot&) = delete;

  void install(QObject* filter) {
    filter_ = filter;
    qApp->installEventFilter(filter);
  }

 private:
  OrlimWindow& window_;
  QPointer<QDialog> dialog_;
  QPointer<QObject> filter_;
};

}  // namespace

void OrlimWindow::open_capture() {
  if (worker->running() || capture) return;
  auto* dialog = new QDialog(this, Qt::Dialog | Qt::FramelessWindowHint);
  CaptureSlot slot(*this, dialog);
  dialog->setFixedSize(390, 240);
  dialog->setStyleSheet(stylesheet() + QStringLiteral("QDialog{background:%1;border:1px solid %2;border-radius:12px;}")
                                           .arg(qt_text(pal()["card_bottom"]), qt_text(pal()["border"])));

  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(22, 18, 22, 18);
  column->addWidget(label(t("capture"), 20, QStringLiteral("#F4F7F9"), true));
  column->addWidget(label(t("capture_body"), 10, QStringLiteral("#9CAEB7"), false, true));
  QLabel* hint_label = label(t("press"), 13, accent(), false, true);
  column->addWidget(hint_label);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(button({t("reset"), [this, dialog] { assign_hotkey(default_hotkey(), dialog); }, {}, false, 0}));
  buttons->addWidget(button({t("cancel"), [dialog] { dialog->reject(); }, {}, false, 0}));
  column->addLayout(buttons);

  slot.install(new key_binding::BindingCapture(
      dialog, [this, dialog](const core::Json& binding) { assign_hotkey(binding, dialog); }, hint_label,
      capture_refusal(lang)));
  run_modal(*dialog);
}

void OrlimWindow::assign_hotkey(const core::Json& value, QDialog* dialog) {
  replace_hotkey(value);
  save_logged("assign_hotkey");
  if (dialog != nullptr) dialog->accept();
  render();
}

}  // namespace gui
