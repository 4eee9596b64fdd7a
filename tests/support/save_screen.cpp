#include "support/save_screen.h"

#include <QImage>

#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace test_support {

namespace {

QString save_picture(const QPixmap& picture, const QString& name) {
  const QString folder = QStringLiteral(QF_SCREENS_DIR);
  const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
  const bool saved = QDir().mkpath(folder) && picture.save(path, "PNG");
  EXPECT_TRUE(saved) << "cannot write " << path.toStdString();
  return path;
}

}  // namespace

QString save_screen(QWidget& widget, const QString& name) { return save_picture(widget.grab(), name); }

void save_drawn_screen(QWidget& widget, const QString& name) {
  // The picture saved before this one in the same test: a page that did not change between two
  // states (a switch that redrew nothing) shows as two equal pictures.
  static QImage previous;
  static QString previous_name;
  const QPixmap picture = widget.grab();
  save_picture(picture, name);
  const QImage image = picture.toImage();
  EXPECT_FALSE(one_colour(image)) << name.toStdString() << " shows one colour only";
  EXPECT_FALSE(!previous.isNull() && image == previous)
      << name.toStdString() << " is the same picture as " << previous_name.toStdString();
  previous = image;
  previous_name = name;
}

bool one_colour(const QImage& image) {
  const QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != first) return false;
    }
  }
  return true;
}

}  // namespace test_support
