#include "gui/window_front.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include "app/profile_store.h"
#include "core/errors.h"
#include "core/log.h"
#include "platform/desktop.h"
#include "platform/instance_call.h"

namespace gui {

namespace {

// Owns the listening socket and the notifier that watches it on the GUI thread.
class SecondStartAnswer final : public QObject {
 public:
  SecondStartAnswer(QWidget& window, platform::Desktop* desktop, std::unique_ptr<platform::InstanceListener> listener)
      : listener_(std::move(listener)), notifier_(listener_->descriptor(), QSocketNotifier::Read) {
    connect(&notifier_, &QSocketNotifier::activated, this, [this, &window, desktop] {
      if (listener_->take_calls() > 0) bring_to_front(window, desktop);
    });
  }

 private:
  std::unique_ptr<platform::InstanceListener> listener_;
  QSocketNotifier notifier_;
};

class ClickActivation final : public QObject {
 public:
  ClickActivation(QWidget& window, platform::Desktop* desktop) : QObject(&window), window_(window), desktop_(desktop) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType()) return false;
    QWidget* top = static_cast<QWidget*>(watched)->window();
    if (top != &window_ && top->parentWidget() != &window_) return false;
    if (!top->isActiveWindow()) {
      top->activateWindow();
      if (desktop_ != nullptr) desktop_->focus_window(top->winId());
    }
    return false;  // the press goes on to its widget
  }

 private:
  QWidget& window_;
  platform::Desktop* desktop_;
};

}  // namespace

void bring_to_front(QWidget& window, platform::Desktop* desktop) {
  window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  window.show();
  window.raise();
  window.activateWindow();
  if (desktop == nullptr) return;
  // Once the map and raise requests have gone out on Qt's connection.
  QTimer::singleShot(0, &window, [&window, desktop] {
    QApplication::sync();
    desktop->focus_window(window.winId());
  });
}

std::unique_ptr<QObject> answer_second_starts(QWidget& window, platform::Desktop* desktop, std::string_view name,
                                             core::Logger& log) {
  try {
    return std::make_unique<SecondStartAnswer>(
        window, desktop, std::make_unique<platform::InstanceListener>(name, app::folder()));
  } catch (...) {
    log.warning("second starts cannot reach this window: %s", {core::describe(std::current_exception())});
    return nullptr;
  }
}

void activate_on_click(QWidget& window, platform::Desktop* desktop) {
  qApp->installEventFilter(new ClickActivation(window, desktop));
}

}  // namespace gui
