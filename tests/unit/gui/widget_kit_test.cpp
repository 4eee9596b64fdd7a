#include "gui/widget_kit.h"

#include <gtest/gtest.h>

#include <memory>

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "gui/backdrop.h"
#include "gui/orlim_icons.h"

namespace gui::kit {
namespace {

const QString kAccent = QStringLiteral("#2EC5FF");

TEST(WidgetKit, LabelDefaultsAndSizes) {
  std::unique_ptr<QLabel> plain(label(QStringLiteral("Текст")));
  EXPECT_EQ(plain->text(), QStringLiteral("Текст"));
  EXPECT_EQ(plain->font().family(), QStringLiteral("Inter"));
  EXPECT_EQ(plain->font().pointSize(), 14);
  EXPECT_EQ(plain->font().weight(), QFont::Normal);
  EXPECT_FALSE(plain->wordWrap());
  EXPECT_EQ(plain->styleSheet(), QStringLiteral("color:#F4F7F9;background:transparent;border:none;font-family:Inter;"
                                                "font-size:14px;font-weight:400;"));

  std::unique_ptr<QLabel> title(label(QStringLiteral("T"), 26, kAccent, true, true));
  EXPECT_EQ(title->font().pointSize(), 26);
  EXPECT_EQ(title->font().weight(), QFont::DemiBold);
  EXPECT_TRUE(title->wordWrap());
  EXPECT_TRUE(title->styleSheet().startsWith(u"color:#2EC5FF;"));
  std::unique_ptr<QLabel> edge(label(QStringLiteral("T"), 14));
  EXPECT_EQ(edge->font().pointSize(), 17);
}

TEST(WidgetKit, ButtonWithoutArgumentsIsAPlainNormalButton) {
  std::unique_ptr<QPushButton> plain(button({}, kAccent));
  EXPECT_TRUE(plain->text().isEmpty());
  EXPECT_EQ(plain->property("kind").toString(), QStringLiteral("normal"));
  EXPECT_EQ(plain->minimumHeight(), 34);
  EXPECT_TRUE(plain->icon().isNull());
  EXPECT_EQ(plain->maximumWidth(), QWIDGETSIZE_MAX);
  EXPECT_EQ(plain->cursor().shape(), Qt::PointingHandCursor);
  plain->click();  // no handler: nothing happens
}

TEST(WidgetKit, ButtonIconColourFollowsTheKind) {
  int clicks = 0;
  std::unique_ptr<QPushButton> primary(
      button({QStringLiteral("Встановити"), [&clicks] { ++clicks; }, QStringLiteral("download"), true, 0}, kAccent));
  EXPECT_EQ(primary->property("kind").toString(), QStringLiteral("primary"));
  EXPECT_EQ(primary->icon().cacheKey(),
            icons::icon(QStringLiteral("download"), QStringLiteral("#052014"), 20).cacheKey());
  EXPECT_EQ(primary->iconSize(), QSize(20, 20));
  EXPECT_EQ(primary->maximumWidth(), QWIDGETSIZE_MAX);
  primary->click();
  EXPECT_EQ(clicks, 1);

  std::unique_ptr<QPushButton> normal(button({{}, {}, QStringLiteral("download"), false, 96}, kAccent));
  EXPECT_EQ(normal->icon().cacheKey(), icons::icon(QStringLiteral("download"), kAccent, 20).cacheKey());
  EXPECT_EQ(normal->minimumWidth(), 96);
  EXPECT_EQ(normal->maximumWidth(), 96);
}

TEST(WidgetKit, GlyphLabelDefaultsToTheAccent) {
  const QImage expected = icons::icon(QStringLiteral("clock"), kAccent, 22).pixmap(QSize(22, 22)).toImage();
  for (const QString& colour : {QString(), kAccent}) {
    std::unique_ptr<QLabel> glyph(glyph_label(QStringLiteral("clock"), kAccent, colour));
    EXPECT_EQ(glyph->size(), QSize(22, 22));
    EXPECT_EQ(glyph->minimumSize(), glyph->maximumSize());
    EXPECT_EQ(glyph->pixmap().toImage(), expected);
  }
  std::unique_ptr<QLabel> red(glyph_label(QStringLiteral("clock"), kAccent, QStringLiteral("#FF0000"), 18));
  EXPECT_EQ(red->size(), QSize(18, 18));
  EXPECT_NE(red->pixmap().toImage(), expected);
}

TEST(WidgetKit, CardIsANamedFrame) {
  std::unique_ptr<QFrame> frame(card());
  EXPECT_EQ(frame->objectName(), QStringLiteral("card"));
  EXPECT_EQ(frame->layout(), nullptr);
}

TEST(WidgetKit, HeadingWithAndWithoutTheBanner) {
  QWidget page;
  auto* layout = new QVBoxLayout(&page);
  EXPECT_EQ(heading(*layout, QStringLiteral("Статистика"), QStringLiteral("Під")), nullptr);
  const Banner banner{QStringLiteral("/nonexistent/fishing_header.png"), QStringLiteral("ГОТОВО"),
                      QStringLiteral("#00F578"), QStringLiteral("#0A2422")};
  QLabel* badge = heading(*layout, QStringLiteral("Риболовля"), QStringLiteral("Під"), &banner);
  ASSERT_EQ(layout->count(), 2);

  QWidget* plain = layout->itemAt(0)->widget();
  EXPECT_EQ(dynamic_cast<Backdrop*>(plain), nullptr);
  EXPECT_EQ(plain->minimumHeight(), 76);
  EXPECT_EQ(plain->maximumHeight(), 76);
  const QList<QLabel*> texts = plain->findChildren<QLabel*>();
  ASSERT_EQ(texts.size(), 2);
  EXPECT_EQ(texts[0]->text(), QStringLiteral("Статистика"));
  // Inside a parent the label's own sheet decides its font.
  EXPECT_TRUE(texts[0]->styleSheet().endsWith(u"font-size:26px;font-weight:600;"));
  EXPECT_TRUE(texts[1]->styleSheet().startsWith(u"color:#B0C2CB;"));
  EXPECT_TRUE(texts[1]->styleSheet().endsWith(u"font-size:12px;font-weight:400;"));

  QWidget* banner_header = layout->itemAt(1)->widget();
  EXPECT_NE(dynamic_cast<Backdrop*>(banner_header), nullptr);
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->parentWidget(), banner_header);
  EXPECT_EQ(badge->text(), QStringLiteral("ГОТОВО"));
  EXPECT_EQ(badge->font().weight(), QFont::DemiBold);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^color:#00F578;background:#0A2422;border:1px solid #[0-9a-f]{6};"
                                                "border-radius:5px;padding:4px 10px;$"))
                  .match(badge->styleSheet())
                  .hasMatch())
      << badge->styleSheet().toStdString();
}

}  // namespace
}  // namespace gui::kit
