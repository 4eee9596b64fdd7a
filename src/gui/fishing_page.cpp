// The fishing page: the catch action, casting, line lock and length, the wanted fish size, the
// start/stop hotkey, and the live badge, hint and counters that the tick writes.
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/worker_control.h"
#include "core/json.h"
#include "gui/line_length.h"
#include "gui/orlim_window.h"
#include "gui/switch_button.h"

namespace gui {

namespace {

const QString kNoteColour = QStringLiteral("#9CAEB7");

QVBoxLayout* card_column(QFrame* frame) {
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(14, 10, 14, 10);
  column->setSpacing(8);
  return column;
}

}  // namespace

void OrlimWindow::render_fishing(QVBoxLayout& layout) {
  const bool idle = !worker->running();
  layout.setSpacing(9);
  heading(layout, t("main"), t("subtitle"), true);

  // A pair of buttons that store one of two values under `key` and rebuild.
  const auto choice = [this, idle](const std::string& key, const char* value, const QString& text, const QString& icon,
                                   int width) {
    const std::string chosen = value;
    QPushButton* made = button({text, [this, key, chosen] { set_pref(key, chosen); }, icon, false, width});
    made->setProperty("kind",
                      core::json_str(prefs, key) == chosen ? QStringLiteral("selected") : QStringLiteral("normal"));
    made->setEnabled(idle);
    return made;
  };
  // Opening the dialog waits for the click to finish: a rebuild during its modal run deletes the button.
  const auto open_later = [this] { QTimer::singleShot(0, this, [this] { open_capture(); }); };

  auto* upper = new QHBoxLayout;
  upper->setSpacing(12);

  QFrame* action_card = kit::card();
  action_card->setFixedHeight(150);
  QVBoxLayout* action = card_column(action_card);
  auto* action_title = new QHBoxLayout;
  action_title->addWidget(glyph_label(QStringLiteral("fish"), {}, 20));
  action_title->addWidget(label(t("after"), 10));
  action_title->addStretch();
  action->addLayout(action_title);
  auto* actions = new QHBoxLayout;
  actions->setSpacing(7);
  for (const auto& [value, icon] : {std::pair{"keep", "fish"}, std::pair{"release", "release"}}) {
    QPushButton* made = choice("fish_action", value, t(value), QLatin1StringView(icon), 0);
    made->setMinimumHeight(42);
    actions->addWidget(made);
  }
  action->addLayout(actions);
  action->addStretch();
  auto* cast = new QHBoxLayout;
  cast->addWidget(glyph_label(QStringLiteral("spool"), {}, 23));
  auto* cast_texts = new QVBoxLayout;
  cast_texts->setSpacing(1);
  cast_texts->addWidget(label(t("cast"), 11, QStringLiteral("#F4F7F9"), true));
  cast_texts->addWidget(label(t("cast_note"), 8, kNoteColour));
  cast->addLayout(cast_texts);
  cast->addStretch();
  auto* auto_cast = new Switch(core::json_truthy_or(prefs, "auto_cast", false), accent());
  auto_cast->setEnabled(idle);
  connect(auto_cast, &Switch::toggled, this, [this](bool checked) { set_pref("auto_cast", checked, false); });
  cast->addWidget(auto_cast);
  action->addLayout(cast);
  upper->addWidget(action_card, 1);

  QFrame* length_card = kit::card();
  length_card->setFixedHeight(150);
  QVBoxLayout* length = card_column(length_card);
  auto* length_title = new QHBoxLayout;
  length_title->addWidget(glyph_label(QStringLiteral("spool"), {}, 20));
  length_title->addWidget(label(t("length"), 10));
  length_title->addStretch();
  const bool locked = core::json_truthy_or(prefs, "lock_on", false);
  auto* lock = new Switch(locked, accent());
  lock->setEnabled(idle);
  connect(lock, &Switch::toggled, this, [this](bool checked) { set_pref("lock_on", checked); });
  length_title->addWidget(lock);
  length->addLayout(length_title);
  auto* controls = new QHBoxLayout;
  controls->setSpacing(6);
  const auto step = [this, idle](const char* icon, double delta) {
    QPushButton* made = button({{}, [this, delta] { adjust_length(delta); }, QLatin1StringView(icon), false, 35});
    made->setFixedHeight(43);
    made->setEnabled(idle);
    return made;
  };
  controls->addWidget(step("minus", -0.1));
  auto* entry = new QLineEdit(QString::fromStdString(length_text(stored_length(prefs))));
  entry->setAlignment(Qt::AlignCenter);
  entry->setFixedHeight(45);
  entry->setStyleSheet(QStringLiteral("font-size:28px;font-weight:600;padding:2px;"));
  entry->setEnabled(idle);
  connect(entry, &QLineEdit::editingFinished, this, [this] { save_length(); });
  length_entry = entry;
  controls->addWidget(entry, 1);
  controls->addWidget(step("plus", 0.1));
  controls->addWidget(label(t("metres"), 10, kNoteColour));
  length->addLayout(controls);
  length->addStretch();
  length_note = label(t(locked ? "length_on" : "length_off"), 9, kNoteColour);
  length->addWidget(length_note);
  upper->addWidget(length_card, 1);
  layout.addLayout(upper);

  QFrame* size_card = kit::card();
  size_card->setFixedHeight(62);
  auto* size = new QHBoxLayout(size_card);
  size->setContentsMargins(14, 8, 12, 8);
  size->setSpacing(10);
  size->addWidget(glyph_label(QStringLiteral("fish"), {}, 21));
  auto* size_texts = new QVBoxLayout;
  size_texts->setSpacing(1);
  size_texts->addWidget(label(t("size"), 11, QStringLiteral("#F4F7F9"), true));
  QLabel* size_note = label(t("size_note"), 8, kNoteColour, false, true);
  size_note->setMinimumWidth(0);
  size_texts->addWidget(size_note);
  size->addLayout(size_texts, 1);
  for (const char* value : {"any", "large"}) {
    QPushButton* made = choice("fish_size", value, t(value), {}, 96);
    made->setMinimumHeight(36);
    size->addWidget(made);
  }
  layout.addWidget(size_card);

  layout.addStretch(1);

  auto* hint_bar = new QFrame;
  hint_bar->setObjectName(QStringLiteral("hint"));
  hint_bar->setFixedHeight(43);
  auto* hint_row = new QHBoxLayout(hint_bar);
  hint_row->setContentsMargins(14, 6, 10, 6);
  hint_row->addWidget(glyph_label(QStringLiteral("signal"), {}, 19));
  hint = label(t("idle"), 10, QStringLiteral("#A9C1C7"));
  hint_row->addWidget(hint, 1);
  layout.addWidget(hint_bar);

  auto* footer = new QHBoxLayout;
  footer->setSpacing(8);
  QPushButton* bind = button({QString::fromStdString(core::json_str(hotkey, "label")), open_later, {}, false, 0});
  bind->setMinimumSize(54, 40);
  bind->setEnabled(idle);
  footer->addWidget(bind);
  footer->addWidget(label(t("toggle"), 8, QStringLiteral("#8EA4AF")));
  counts = label({}, 8, QStringLiteral("#A8BCC6"));
  footer->addWidget(counts, 1);
  QPushButton* manage = button({t("manage_bind"), open_later, {}, false, 0});
  manage->setProperty("kind", QStringLiteral("selected"));
  manage->setMinimumHeight(40);
  manage->setEnabled(idle);
  footer->addWidget(manage);
  layout.addLayout(footer);
}

}  // namespace gui
