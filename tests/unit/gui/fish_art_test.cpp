#include "gui/fish_art.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include <QColor>
#include <QImage>

#include "platform/paths.h"
#include "support/test_env.h"

namespace gui::fish_art {
namespace {

TEST(SizeClass, ComparesWholeGramsAgainstTheRecord) {
  const struct {
    double kg;
    std::optional<double> record;
    const char* kind;
  } cases[] = {
      {2.4, 3.0, "large"},          {0.08, 0.1, "large"},      {3.0, 3.0, "large"}, {1.5, 3.0, "medium"},
      {2.399, 3.0, "medium"},       {1.499, 3.0, "small"},     {0.2, 3.0, "small"}, {0.5, 0.0, "large"},
      {0.5, std::nullopt, "large"}, {0.0004, 0.0004, "large"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(size_class(c.kg, c.record), c.kind) << c.kg << " of " << c.record.value_or(-1);
  }
}

// Tests point the program folder at their own assets and start from empty memos.
class TrophyPictures : public ::testing::Test {
 protected:
  TrophyPictures() {
    std::filesystem::create_directories(folder_.path() / "assets");
    platform::set_program_root_override(folder_.path());
    clear_memos();
  }
  ~TrophyPictures() override {
    platform::set_program_root_override({});
    clear_memos();
  }
  void write_trophy(const char* kind, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor("#C03020"));
    ASSERT_TRUE(image.save(QString::fromStdString((folder_.path() / "assets" / kind).string() + ".png")));
  }

  test_support::TempFolder folder_{"qf_trophies"};
};

// The smallest rectangle holding every pixel at least half covered.
QRect opaque_box(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y).alpha() >= 128) box = box.united(QRect(x, y, 1, 1));
    }
  }
  return box;
}

TEST_F(TrophyPictures, PicturesHaveTheirDevicePixelSizeAndHalosOnlyForMedals) {
  const QPixmap small = fish_pixmap(QStringLiteral("rudd"), 84, 46, -1, 2.0);
  EXPECT_EQ(small.size(), QSize(168, 92));
  EXPECT_EQ(small.deviceIndependentSize(), QSizeF(84, 46));

  // Below the belly, at the bottom of the halo disc centred at 0.52 of the width.
  const QPoint below_belly(static_cast<int>(0.52 * 120 * 2), 68 * 2);
  for (int medal : {-1, 3}) {
    EXPECT_EQ(fish_pixmap(QStringLiteral("roach"), 120, 72, medal).toImage().pixelColor(below_belly).alpha(), 0)
        << medal;
  }
  const char* halos[] = {"#FFC83D", "#C9D6DF", "#D98A4E"};
  for (int medal = 0; medal < 3; ++medal) {
    const QImage image = fish_pixmap(QStringLiteral("roach"), 120, 72, medal).toImage();
    const QColor seen = image.pixelColor(below_belly);
    EXPECT_NEAR(seen.alpha(), 40, 2) << medal;
    const QColor expected(halos[medal]);
    EXPECT_NEAR(seen.red(), expected.red(), 12) << medal;
    EXPECT_NEAR(seen.green(), expected.green(), 12) << medal;
    EXPECT_NEAR(seen.blue(), expected.blue(), 12) << medal;
    // The disc's chord on that row spans 0.52 W +- 14.9: its ends tell 0.52 from 0.5.
    for (double dx : {-13.0, 13.0}) EXPECT_GT(image.pixelColor(int((62.4 + dx) * 2), 136).alpha(), 0) << medal;
    for (double dx : {-17.0, 17.0}) EXPECT_EQ(image.pixelColor(int((62.4 + dx) * 2), 136).alpha(), 0) << medal;
  }
  // An unknown species is painted in the default colours: the body differs from the roach's.
  const QPoint body(static_cast<int>(0.6 * 120 * 2), 30 * 2);
  EXPECT_EQ(fish_pixmap(QStringLiteral("pike"), 120, 72).toImage().pixelColor(body), QColor("#9AAAB3"));
  EXPECT_EQ(fish_pixmap(QStringLiteral("roach"), 120, 72).toImage().pixelColor(body), QColor("#A9BAC4"));
}

TEST_F(TrophyPictures, ImagesAreFittedIntoTheScaledBoxAndCentred) {
  write_trophy("trophy_large", QSize(100, 50));
  write_trophy("trophy_medium", QSize(10, 5));  // enlarged to fit
  write_trophy("trophy_small", QSize(100, 50));
  const struct {
    const char* kind;
    double limit;
  } kinds[] = {{"large", 0.92}, {"medium", 0.7728}, {"small", 0.6256}};
  for (const auto& k : kinds) {
    const QImage image = trophy_pixmap(QString::fromLatin1(k.kind), 120, 72, 0, 2.0).toImage();
    ASSERT_EQ(image.size(), QSize(240, 144));
    const QRect box = opaque_box(image);
    EXPECT_NEAR(box.width(), k.limit * 240, 1.5) << k.kind;  // the width limit is reached
    EXPECT_LE(box.height(), k.limit * 144 + 1) << k.kind;
    EXPECT_NEAR(box.center().x(), 120, 1) << k.kind;
    EXPECT_NEAR(box.center().y(), 72, 1) << k.kind;
    EXPECT_EQ(image.pixelColor(box.center()), QColor("#C03020")) << k.kind;  // no halo over the image
  }
  write_trophy("trophy_wide", QSize(400, 20));
  const QImage wide = trophy_pixmap(QStringLiteral("wide"), 120, 72).toImage();
  const QRect band = opaque_box(wide);
  EXPECT_NEAR(band.height(), 0.92 * 240 / 20, 1.5);
  EXPECT_GT(band.top(), 60);
  EXPECT_LT(band.bottom(), 144 - 60);
}

TEST_F(TrophyPictures, AMissingImageGivesThePaintedRoachWithItsHalo) {
  for (int medal : {-1, 1}) {
    const QImage trophy = trophy_pixmap(QStringLiteral("large"), 84, 46, medal).toImage();
    EXPECT_EQ(trophy, fish_pixmap(QStringLiteral("roach"), 84, 46, medal).toImage()) << medal;
  }
}

TEST_F(TrophyPictures, MemosKeepTheSixtyFourMostRecentlyUsedArgumentLists) {
  write_trophy("trophy_large", QSize(100, 50));
  const qint64 first = trophy_pixmap(QStringLiteral("large"), 56, 32).cacheKey();
  std::filesystem::remove(folder_.path() / "assets" / "trophy_large.png");
  const QPixmap again = trophy_pixmap(QStringLiteral("large"), 56, 32);
  EXPECT_EQ(again.cacheKey(), first);  // remembered: the missing file is not read
  EXPECT_EQ(again.toImage().pixelColor(56, 32), QColor("#C03020"));

  const QString roach = QStringLiteral("roach");
  const qint64 a = fish_pixmap(roach, 10, 10).cacheKey();
  const qint64 b = fish_pixmap(roach, 11, 10).cacheKey();
  for (int width = 12; width < 74; ++width) fish_pixmap(roach, width, 10);  // 64 lists now
  EXPECT_EQ(fish_pixmap(roach, 10, 10).cacheKey(), a);                      // used again: the newest
  fish_pixmap(roach, 74, 10);                                               // the 65th list
  EXPECT_EQ(fish_pixmap(roach, 10, 10).cacheKey(), a);
  EXPECT_NE(fish_pixmap(roach, 11, 10).cacheKey(), b);     // the least recently used was forgotten
  EXPECT_NE(fish_pixmap(roach, 10, 10, 0).cacheKey(), a);  // the medal is part of the key
}

}  // namespace
}  // namespace gui::fish_art
