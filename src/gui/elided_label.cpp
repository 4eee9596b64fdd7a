#include "gui/elided_label.h"

#include <QFontMetrics>

namespace gui {

ElidedLabel::ElidedLabel(const QString& text) : full_(text) {
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

ElidedLabel* ElidedLabel::from(QLabel* label, const QString& text) {
  auto* made = new ElidedLabel(text);
  made->setFont(label->font());
  made->setStyleSheet(label->styleSheet());
  made->setText(text);
  delete label;
  return made;
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  fit();
}

void ElidedLabel::fit() {
  const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, contentsRect().width());
  if (shown != text()) setText(shown);
}

}  // namespace gui
