// The window's own files beside the program load through Qt.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QFontDatabase>
#include <QImageReader>
#include <QPixmap>

#include "gui/window_constants.h"

namespace gui {
namespace {

QString art(const char* name) { return QString::fromStdString((ART() / name).string()); }

TEST(WindowAssets, PicturesIconAndFontLoad) {
  EXPECT_FALSE(QPixmap(art("activation_lake.png")).isNull());
  const QPixmap banner(art("fishing_header.png"));
  ASSERT_FALSE(banner.isNull());
  EXPECT_GT(banner.width(), 2 * banner.height());  // a wide strip

  QImageReader icon(art("quorva_orlim.ico"));
  std::vector<int> sizes;
  for (int i = 0; i < icon.imageCount(); ++i) {
    icon.jumpToImage(i);
    sizes.push_back(icon.read().width());
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48}));

  const int font = QFontDatabase::addApplicationFont(art("Inter.ttf"));
  ASSERT_NE(font, -1);
  EXPECT_TRUE(QFontDatabase::applicationFontFamilies(font).contains(QStringLiteral("Inter")));
}

}  // namespace
}  // namespace gui
