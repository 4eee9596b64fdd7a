// The trap page: the switch of the automatic trap mini-game and three steps on how it works.
#include <string>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/orlim_window.h"
#include "gui/page_parts.h"
#include "gui/qt_text.h"
#include "gui/switch_button.h"

namespace gui {

void OrlimWindow::render_trap(QVBoxLayout& layout) {
  const QString body_colour = QStringLiteral("#C4D3DA");
  layout.setSpacing(9);
  heading(layout, t("trap"), t("trap_sub"));
  layout.itemAt(0)->widget()->setFixedHeight(60);

  QFrame* switch_card = kit::card();
  auto* switch_row = new QHBoxLayout(switch_card);
  switch_row->setContentsMargins(14, 10, 14, 10);
  switch_row->setSpacing(12);
  switch_row->addWidget(glyph_label(QStringLiteral("target"), {}, 26));
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(label(t("trap_auto"), 12, QStringLiteral("#F4F7F9"), true));
  titles->addWidget(label(t("trap_auto_note"), 8, qt_text(pal()["muted"]), false, true));
  switch_row->addLayout(titles, 1);
  switch_row->addWidget(pref_switch("trap_enabled", false));
  layout.addWidget(switch_card);

  QFrame* steps_card = kit::card();
  auto* steps = new QVBoxLayout(steps_card);
  steps->setContentsMargins(14, 10, 14, 10);
  steps->setSpacing(9);
  for (int n = 1; n <= 3; ++n) {
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    QLabel* number = label(QString::number(n), 11, accent(), true);
    number->setFixedWidth(16);
    line->addWidget(number, 0, Qt::AlignTop);
    QLabel* text = label(t("trap_step" + std::to_string(n)), 9, body_colour, false, true);
    text->setMinimumWidth(0);
    line->addWidget(text, 1);
    steps->addLayout(line);
  }
  layout.addWidget(steps_card);

  layout.addWidget(
      tip_frame(glyph_label(QStringLiteral("info"), {}, 18), label(t("trap_tip"), 9, body_colour, false, true)));
  layout.addStretch();
}

}  // namespace gui
