#include "gui/window_style.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace gui {
namespace {

QString text_of(std::string_view text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

TEST(WindowStyle, LabelSizesGrowUpToFourteenOnly) {
  const std::pair<int, int> cases[] = {{8, 10},  {9, 11},  {10, 12}, {11, 13}, {12, 14}, {13, 16},
                                       {14, 17}, {15, 15}, {16, 16}, {22, 22}, {26, 26}};
  for (const auto& [requested, used] : cases) EXPECT_EQ(label_size(requested), used) << requested;
}

TEST(WindowStyle, DefaultLabelSheet) {
  EXPECT_EQ(label_style(QStringLiteral("#F4F7F9"), label_size(12), false),
            QStringLiteral("color:#F4F7F9;background:transparent;border:none;font-family:Inter;"
                           "font-size:14px;font-weight:400;"));
  EXPECT_TRUE(label_style(QStringLiteral("#00F578"), 26, true).endsWith(u"font-size:26px;font-weight:600;"));
}

TEST(WindowStyle, SheetTakesEveryColourFromItsTheme) {
  const themes::Palette& green = themes::palette("green");
  const themes::Palette& ocean = themes::palette("ocean");
  const QString green_sheet = stylesheet(green);
  const QString ocean_sheet = stylesheet(ocean);
  EXPECT_EQ(stylesheet(themes::palette("no such theme")), green_sheet);
  for (std::size_t i = 0; i < themes::KEYS.size(); ++i) {
    if (themes::KEYS[i] == "muted") continue;  // secondary texts are coloured by the pages
    EXPECT_TRUE(ocean_sheet.contains(text_of(ocean.at(i)))) << themes::KEYS[i];
    EXPECT_FALSE(ocean_sheet.contains(text_of(green.at(i)))) << themes::KEYS[i];
  }
  EXPECT_TRUE(
      green_sheet.contains(u"QFrame#card{background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 #0D1B22,stop:1 #071217);"
                           "border:1px solid #1D353A;border-radius:11px;}"));
  // Derived colours are Qt colour names (lower case) and differ from their sources.
  const QRegularExpression primary(QStringLiteral(
      R"(QPushButton\[kind="primary"\]\{background:qlineargradient\(x1:0,y1:0,x2:0,y2:1,stop:0 #2EC5FF,stop:1 (#[0-9a-f]{6})\);)"));
  const QRegularExpressionMatch match = primary.match(ocean_sheet);
  ASSERT_TRUE(match.hasMatch());
  EXPECT_NE(match.captured(1), QStringLiteral("#2ec5ff"));
  EXPECT_NE(stylesheet(ocean).indexOf(u"QPushButton:hover{border:1px solid #2EC5FF;background:#"), -1);
}

TEST(WindowStyle, ButtonKindsComeAfterTheButtonStates) {
  const QString sheet = stylesheet(themes::palette("green"));
  const qsizetype disabled = sheet.indexOf(u"QPushButton:disabled{");
  ASSERT_NE(disabled, -1);
  for (const char16_t* kind : {u"primary", u"selected", u"nav", u"nav_active", u"chrome"}) {
    const qsizetype at = sheet.indexOf(QStringLiteral("QPushButton[kind=\"%1\"]{").arg(QStringView(kind)));
    EXPECT_GT(at, disabled) << QString::fromUtf16(kind).toStdString();
  }
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST(WindowStyle, TheDisabledLookWinsOverSelectedAndPrimary) {
  const QString sheet = stylesheet(themes::palette("green"));
  const qsizetype locked = sheet.indexOf(
      u"QPushButton[kind=\"selected\"]:disabled,QPushButton[kind=\"primary\"]:disabled{"
      u"color:#61737C;border-color:#17272C;background:#081218;font-weight:400;}");
  ASSERT_NE(locked, -1);
  EXPECT_GT(locked, sheet.indexOf(u"QPushButton[kind=\"selected\"]{"));
  EXPECT_GT(locked, sheet.indexOf(u"QPushButton[kind=\"primary\"]{"));
}

}  // namespace
}  // namespace gui
