#include "window_art.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QSvgRenderer>

#include "gui/orlim_icons.h"
#include "platform/files.h"

namespace window_art {

namespace {

QByteArray png_bytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) throw std::runtime_error("cannot encode a window picture");
  return bytes;
}

void write_file(const std::filesystem::path& path, const QByteArray& bytes) {
  platform::write_atomic(path, std::string(bytes.constData(), std::size_t(bytes.size())));
}

// A ridge of hills across `width` at about `base`, as a closed path down to `bottom`.
QPainterPath hills(int width, double base, double height, double phase, double bottom) {
  QPainterPath path(QPointF(0, bottom));
  for (int x = 0; x <= width; x += 4) {
    const double t = double(x) / width;
    const double y = base - height * (0.55 + 0.3 * std::sin(t * 7.0 + phase) + 0.15 * std::sin(t * 17.0 + 2 * phase));
    path.lineTo(x, y);
  }
  path.lineTo(width, bottom);
  path.closeSubpath();
  return path;
}

void sky(QPainter& painter, const QRectF& area, QRandomGenerator& random) {
  QLinearGradient gradient(area.topLeft(), area.bottomLeft());
  gradient.setColorAt(0, QColor(4, 12, 22));
  gradient.setColorAt(0.7, QColor(10, 42, 52));
  gradient.setColorAt(1, QColor(20, 70, 72));
  painter.fillRect(area, gradient);
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < int(area.width() * area.height() / 2200); ++i) {
    const QPointF at(area.left() + random.bounded(area.width()), area.top() + random.bounded(area.height() * 0.8));
    painter.setBrush(QColor(220, 245, 255, 60 + random.bounded(150)));
    painter.drawEllipse(at, 0.8 + random.bounded(1.0), 0.8 + random.bounded(1.0));
  }
}

void moon(QPainter& painter, QPointF centre, double radius) {
  QRadialGradient glow(centre, radius * 4);
  glow.setColorAt(0, QColor(160, 255, 215, 90));
  glow.setColorAt(1, QColor(160, 255, 215, 0));
  painter.setBrush(glow);
  painter.drawEllipse(centre, radius * 4, radius * 4);
  painter.setBrush(QColor(214, 255, 236));
  painter.drawEllipse(centre, radius, radius);
}

void water(QPainter& painter, const QRectF& area, QRandomGenerator& random, double moon_x) {
  QLinearGradient gradient(area.topLeft(), area.bottomLeft());
  gradient.setColorAt(0, QColor(8, 46, 50));
  gradient.setColorAt(1, QColor(2, 12, 16));
  painter.fillRect(area, gradient);
  // Ripples, brighter under the moon.
  for (int i = 0; i < int(area.height() / 5); ++i) {
    const double y = area.top() + 3 + random.bounded(area.height() - 6);
    const double near = 1.0 - (y - area.top()) / area.height();
    const double half = 6 + random.bounded(30.0) * (1.5 - near);
    const double x = moon_x + (random.bounded(2.0) - 1.0) * area.width() * 0.25;
    painter.setPen(QPen(QColor(150, 255, 210, int(40 + 120 * near)), 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(x - half, y), QPointF(x + half, y));
  }
  painter.setPen(Qt::NoPen);
}

void reeds(QPainter& painter, double left, double right, double bottom, double height, QRandomGenerator& random) {
  for (double x = left; x < right; x += 5 + random.bounded(7.0)) {
    const double tall = height * (0.45 + random.bounded(0.55));
    const double lean = random.bounded(16.0) - 8;
    QPainterPath blade(QPointF(x, bottom));
    blade.quadTo(QPointF(x + lean * 0.3, bottom - tall * 0.6), QPointF(x + lean, bottom - tall));
    painter.setPen(QPen(QColor(3, 18, 16), 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(blade);
  }
  painter.setPen(Qt::NoPen);
}

// The sidebar picture: tall, the moon high, the lake in the lower half, reeds in front.
QImage lake(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QRandomGenerator random(20240611);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const double horizon = height * 0.52;
  sky(painter, QRectF(0, 0, width, horizon), random);
  moon(painter, QPointF(width * 0.68, height * 0.16), width * 0.08);
  painter.setBrush(QColor(9, 34, 40));
  painter.drawPath(hills(width, horizon, height * 0.10, 0.4, horizon + 1));
  painter.setBrush(QColor(5, 22, 26));
  painter.drawPath(hills(width, horizon + 2, height * 0.05, 2.1, horizon + 2));
  water(painter, QRectF(0, horizon, width, height - horizon), random, width * 0.68);
  reeds(painter, 0, width * 0.45, height, height * 0.22, random);
  return image;
}

// The banner: wide; the horizon, the far shore and a float with its rings sit in the top strip.
QImage banner(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QRandomGenerator random(20240612);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const double horizon = height * 0.30;
  sky(painter, QRectF(0, 0, width, horizon), random);
  moon(painter, QPointF(width * 0.82, height * 0.10), height * 0.05);
  painter.setBrush(QColor(9, 34, 40));
  painter.drawPath(hills(width, horizon, height * 0.12, 1.3, horizon + 1));
  water(painter, QRectF(0, horizon, width, height - horizon), random, width * 0.82);
  // A float on the water, with two rings around it.
  const QPointF float_at(width * 0.70, horizon + height * 0.09);
  painter.setBrush(Qt::NoBrush);
  for (int ring = 1; ring <= 2; ++ring) {
    painter.setPen(QPen(QColor(0, 245, 120, 120 / ring), 1.6));
    painter.drawEllipse(float_at, 18.0 * ring, 5.0 * ring);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 71, 102));
  painter.drawEllipse(float_at + QPointF(0, -6), 5, 7);
  painter.setBrush(QColor(240, 248, 250));
  painter.drawEllipse(float_at + QPointF(0, 1), 5, 4);
  painter.setPen(QPen(QColor(200, 230, 235, 140), 1.0));
  painter.drawLine(float_at + QPointF(0, -13), QPointF(width, -10));
  return image;
}

QImage mark(int pixels) {
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  QSvgRenderer(QByteArray(gui::icons::MARK)).render(&painter, QRectF(0, 0, pixels, pixels));
  return image;
}

void put_le(QByteArray& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(char((value >> (8 * i)) & 0xFF));
}

// An icon file holding one PNG per size.
QByteArray ico(const std::vector<int>& sizes) {
  std::vector<QByteArray> images;
  for (const int size : sizes) images.push_back(png_bytes(mark(size)));
  QByteArray out;
  put_le(out, 0, 2);  // reserved
  put_le(out, 1, 2);  // type: icon
  put_le(out, std::uint32_t(sizes.size()), 2);
  std::uint32_t offset = 6 + 16 * std::uint32_t(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    put_le(out, std::uint32_t(sizes[i] % 256), 1);  // width (0 means 256)
    put_le(out, std::uint32_t(sizes[i] % 256), 1);  // height
    put_le(out, 0, 1);                              // no palette
    put_le(out, 0, 1);                              // reserved
    put_le(out, 1, 2);                              // colour planes
    put_le(out, 32, 2);                             // bits per pixel
    put_le(out, std::uint32_t(images[i].size()), 4);
    put_le(out, offset, 4);
    offset += std::uint32_t(images[i].size());
  }
  for (const QByteArray& image : images) out.append(image);
  return out;
}

}  // namespace

void write_window_art(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  write_file(folder / "activation_lake.png", png_bytes(lake(296, 880)));
  write_file(folder / "fishing_header.png", png_bytes(banner(1200, 320)));
  write_file(folder / "quorva_orlim.ico", ico({16, 32, 48}));
}

}  // namespace window_art
