#include "gui/theme_swatch.h"

#include <QLinearGradient>
#include <QPainter>

namespace gui {

namespace {

QColor colour(std::string_view text) { return QColor(QString::fromLatin1(text.data(), qsizetype(text.size()))); }

}  // namespace

ThemeSwatch::ThemeSwatch(const themes::Palette& colors, bool selected, const QString& tip)
    : colors_(colors), selected_(selected) {
  setFixedSize(34, 34);
  setCursor(Qt::PointingHandCursor);
  setToolTip(tip);
}

void ThemeSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  if (selected_ || hovered_) {
    QColor ring = colour(colors_.accent());
    ring.setAlpha(selected_ ? 255 : 110);
    painter.setBrush(ring);
    painter.drawEllipse(QRectF(1, 1, 32, 32));
    painter.setBrush(colour(colors_["bg"]));
    painter.drawEllipse(QRectF(3, 3, 28, 28));
  }
  QLinearGradient disc(6, 6, 28, 28);
  disc.setColorAt(0, colour(colors_.accent()).lighter(120));
  disc.setColorAt(1, colour(colors_["nav_from"]));
  painter.setBrush(disc);
  painter.drawEllipse(QRectF(6, 6, 22, 22));
  if (selected_) {
    painter.setBrush(QColor(QStringLiteral("#FFFFFF")));
    painter.drawEllipse(QRectF(14, 14, 6, 6));
  }
}

void ThemeSwatch::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void ThemeSwatch::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

}  // namespace gui
