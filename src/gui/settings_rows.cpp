// Building blocks of the settings cards: a captioned card, a row of icon, title, note and control,
// and a switch bound to one boolean preference.
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/worker_control.h"
#include "gui/orlim_window.h"
#include "gui/qt_text.h"
#include "gui/switch_button.h"

namespace gui {

QVBoxLayout* OrlimWindow::section(QVBoxLayout& layout, const QString& title) {
  QLabel* caption = label(title.toUpper(), 8, qt_text(pal()["muted"]), true);
  caption->setContentsMargins(4, 6, 0, 0);
  layout.addWidget(caption);
  QFrame* frame = kit::card();
  auto* rows = new QVBoxLayout(frame);
  rows->setContentsMargins(16, 10, 16, 10);
  rows->setSpacing(9);
  layout.addWidget(frame);
  return rows;
}

void OrlimWindow::setting_row(QVBoxLayout& layout, const QString& name, const QString& title, const QString& note,
                              QWidget* control) {
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(glyph_label(name, {}, 23));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  texts->addWidget(label(title, 11, QStringLiteral("#F4F7F9"), true));
  texts->addWidget(label(note, 8, QStringLiteral("#9CAEB7")));
  row->addLayout(texts, 1);
  row->addWidget(control);
  layout.addLayout(row);
}

Switch* OrlimWindow::pref_switch(const std::string& key, bool default_value, bool locked) {
  const bool on = prefs.contains(key) ? core::json_is_true(prefs, key) : default_value;
  auto* made = new Switch(on, accent());
  made->setEnabled(!(locked && worker->running()));
  connect(made, &Switch::toggled, this, [this, key](bool checked) { set_pref(key, checked, false); });
  return made;
}

}  // namespace gui
