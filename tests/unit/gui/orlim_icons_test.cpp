#include "gui/orlim_icons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QImage>
#include <QSvgRenderer>

namespace gui::icons {
namespace {

QImage device_image(const QIcon& icon, int size) {
  const QPixmap pixmap = icon.pixmap(QSize(size, size), 2.0);
  EXPECT_EQ(pixmap.size(), QSize(2 * size, 2 * size));
  EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
  return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

int painted_pixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0;
  }
  return count;
}

// The eye of "fish" sits at (16.6, 10.6) on the grid: device pixel (33, 21) at size 24.
constexpr int kEyeX = 33;
constexpr int kEyeY = 21;

TEST(Icons, UnknownNameDrawsTheFishInTheDefaultColourAtTwiceTheSize) {
  const QImage unknown = device_image(icon(QStringLiteral("no such icon")), 24);
  const QImage fish = device_image(icon(QStringLiteral("fish"), QStringLiteral("#00F578"), 24), 24);
  EXPECT_EQ(unknown, fish);
  EXPECT_EQ(QColor::fromRgba(unknown.pixel(kEyeX, kEyeY)), QColor(0x00, 0xF5, 0x78));
  EXPECT_EQ(qAlpha(unknown.pixel(0, 0)), 0);
  EXPECT_EQ(icon_document(u"no such icon", u"#00F578"), icon_document(u"fish", u"#00F578"));
}

TEST(Icons, OnlyTheFishEyeTakesTheColourThroughCurrentColor) {
  const QImage red = device_image(icon(QStringLiteral("fish"), QStringLiteral("#FF0000"), 24), 24);
  EXPECT_EQ(QColor::fromRgba(red.pixel(kEyeX, kEyeY)), QColor(Qt::red));
  const QImage loss = device_image(icon(QStringLiteral("fish_loss"), QStringLiteral("#FF0000"), 24), 24);
  EXPECT_EQ(qAlpha(loss.pixel(kEyeX, kEyeY)), 0);
  for (const IconPath& path : PATHS) {
    const bool has = path.svg.find("currentColor") != std::string_view::npos;
    EXPECT_EQ(has, path.name == "fish") << path.name;
    EXPECT_FALSE(icon_document(QString::fromLatin1(path.name.data(), qsizetype(path.name.size())), u"#123456")
                     .contains("currentColor"));
  }
}

TEST(Icons, DocumentWrapsTheFragmentInOneStrokedGroup) {
  const QByteArray document = icon_document(u"minus", u"#abCDef");
  EXPECT_EQ(document,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" "
            "viewBox=\"0 0 24 24\"><g fill=\"none\" stroke=\"#abCDef\" stroke-width=\"1.6\" "
            "stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"M5 12h14\"/></g></svg>");
}

TEST(Icons, AllThirtySevenParseDrawAndDiffer) {
  ASSERT_EQ(PATHS.size(), 37u);
  std::vector<QImage> images;
  for (const IconPath& path : PATHS) {
    const QString name = QString::fromLatin1(path.name.data(), qsizetype(path.name.size()));
    EXPECT_TRUE(QSvgRenderer(icon_document(name, u"#FFFFFF")).isValid()) << path.name;
    const QImage image = device_image(icon(name, QStringLiteral("#FFFFFF"), 24), 24);
    EXPECT_GT(painted_pixels(image), 60) << path.name;
    for (std::size_t i = 0; i < images.size(); ++i) {
      EXPECT_NE(image, images[i]) << path.name << " draws the same as " << PATHS[i].name;
    }
    images.push_back(image);
  }
}

TEST(Icons, CacheKeysOnTheExactTriple) {
  const QIcon first = icon(QStringLiteral("clock"), QStringLiteral("#00f578"), 20);
  EXPECT_EQ(icon(QStringLiteral("clock"), QStringLiteral("#00f578"), 20).cacheKey(), first.cacheKey());
  const QIcon upper = icon(QStringLiteral("clock"), QStringLiteral("#00F578"), 20);
  EXPECT_NE(upper.cacheKey(), first.cacheKey());
  EXPECT_EQ(device_image(upper, 20), device_image(first, 20));
  EXPECT_NE(icon(QStringLiteral("clock"), QStringLiteral("#00f578"), 22).cacheKey(), first.cacheKey());
  EXPECT_NE(icon(QStringLiteral("check"), QStringLiteral("#00f578"), 20).cacheKey(), first.cacheKey());
}

TEST(Icons, CacheDropsTheLeastRecentlyUsedOfTwoHundredFiftySix) {
  const auto lru_icon = [](int i) {
    return icon(QStringLiteral("plus"), QStringLiteral("#%1").arg(i, 6, 16, QLatin1Char('0')), 8);
  };
  std::vector<qint64> keys;
  for (int i = 0; i < int(kIconCacheSize); ++i) keys.push_back(lru_icon(i).cacheKey());
  // The cache now holds exactly these; asking for the oldest again keeps it and makes it recent.
  EXPECT_EQ(lru_icon(0).cacheKey(), keys[0]);
  lru_icon(int(kIconCacheSize));  // the 257th triple drops entry 1, now the least recently used
  EXPECT_EQ(lru_icon(0).cacheKey(), keys[0]);
  EXPECT_EQ(lru_icon(2).cacheKey(), keys[2]);
  EXPECT_NE(lru_icon(1).cacheKey(), keys[1]);
}

TEST(Icons, BrandIsDrawnAnewAtTwiceTheSize) {
  const QPixmap mark = brand(36);
  EXPECT_EQ(mark.size(), QSize(72, 72));
  EXPECT_EQ(mark.devicePixelRatio(), 2.0);
  EXPECT_EQ(mark.deviceIndependentSize(), QSizeF(36, 36));
  EXPECT_EQ(brand().size(), QSize(76, 76));
  const QPixmap again = brand(36);
  EXPECT_NE(again.cacheKey(), mark.cacheKey());
  EXPECT_EQ(again.toImage(), mark.toImage());
  const QImage image = mark.toImage();
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(image.pixel(50, 30)), 255);  // inside the body
  EXPECT_TRUE(QSvgRenderer(QByteArray(MARK)).isValid());
}

}  // namespace
}  // namespace gui::icons
