#include "gui/switch_button.h"

#include <QPainter>

namespace gui {

Switch::Switch(bool checked, const QString& accent) : accent_(accent) {
  setCheckable(true);
  setChecked(checked);
  setFixedSize(38, 24);
  setCursor(Qt::PointingHandCursor);
  connect(this, &QAbstractButton::toggled, this, qOverload<>(&QWidget::update));
}

void Switch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const bool on = isChecked();
  QColor track(on ? accent_ : QStringLiteral("#263A40"));
  track.setAlpha(on ? 90 : 255);
  painter.setBrush(track);
  painter.drawRoundedRect(QRectF(2, 5, 34, 14), 7, 7);

  QColor knob;
  if (!isEnabled()) {
    knob = QColor(QStringLiteral("#42534F"));
  } else {
    knob = on ? QColor(accent_).lighter(150) : QColor(QStringLiteral("#82949D"));
  }
  painter.setBrush(knob);
  painter.drawEllipse(on ? QRectF(19, 3, 18, 18) : QRectF(1, 3, 18, 18));
}

}  // namespace gui
