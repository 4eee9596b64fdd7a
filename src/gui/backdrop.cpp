#include "gui/backdrop.h"

#include <cmath>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace gui {

namespace {

const QColor kShadow(3, 11, 15);

QColor with_alpha(QColor color, int alpha) {
  color.setAlpha(alpha);
  return color;
}

}  // namespace

Backdrop::Backdrop(const QString& image, QWidget* parent, bool shade)
    : QFrame(parent), image_(image.isEmpty() ? QPixmap() : QPixmap(image)), shade_(shade) {}

const QPixmap& Backdrop::scaled_to_cover() {
  if (scaled_for_ != size()) {
    scaled_ = image_.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    scaled_for_ = size();
  }
  return scaled_;
}

void Backdrop::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = rect();
  QPainterPath rounded;
  rounded.addRoundedRect(area, 14, 14);
  painter.setClipPath(rounded);
  painter.fillRect(area, QColor(bg_.isEmpty() ? QStringLiteral("#050B10") : bg_));

  if (!image_.isNull()) {
    const QPixmap& cover = scaled_to_cover();
    const int x = int(std::floor((width() - cover.width()) / 2.0));
    const bool wide_strip = height() != 0 && double(width()) / height() > 4;
    const int y = wide_strip ? 0 : int(std::floor((height() - cover.height()) / 2.0));
    painter.drawPixmap(x, y, cover);
  }
  if (shade_) {
    QLinearGradient across(0, 0, width(), 0);
    across.setColorAt(0, with_alpha(kShadow, 150));
    across.setColorAt(1, with_alpha(kShadow, 15));
    painter.fillRect(area, across);
  }
  if (width() < 200) {
    QLinearGradient down(0, 0, 0, height());
    down.setColorAt(0, with_alpha(kShadow, 250));
    down.setColorAt(0.6, with_alpha(kShadow, 220));
    down.setColorAt(1, with_alpha(QColor(tint_.isEmpty() ? QStringLiteral("#001B16") : tint_), 140));
    painter.fillRect(area, down);
  }
}

}  // namespace gui
