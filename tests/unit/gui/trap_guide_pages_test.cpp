// The trap and guide pages: their switch, steps, tiles and the current hotkey.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "core/json.h"
#include "gui/orlim_window.h"
#include "gui/switch_button.h"
#include "support/window_fixture.h"

namespace gui {
namespace {

using test_support::WindowFixture;

QLabel* label_with(OrlimWindow& window, const QString& text) {
  for (QLabel* label : window.frame->findChildren<QLabel*>())
    if (label->text() == text) return label;
  return nullptr;
}

QList<Switch*> switches(OrlimWindow& window) {
  QList<Switch*> found;  // Switch has no meta-object of its own: findChildren would take every button
  for (QAbstractButton* button : window.frame->findChildren<QAbstractButton*>())
    if (auto* one = dynamic_cast<Switch*>(button)) found << one;
  return found;
}

TEST(TrapPage, ShowsTheSwitchOffAndThreeNumberedSteps) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  window.navigate("trap");
  const QList<Switch*> found = switches(window);
  ASSERT_EQ(found.size(), 1);
  EXPECT_FALSE(found.first()->isChecked());
  for (const char* n : {"1", "2", "3"}) {
    QLabel* number = label_with(window, QString::fromLatin1(n));
    ASSERT_TRUE(number) << n;
    EXPECT_TRUE(number->styleSheet().startsWith(QStringLiteral("color:#00F578"))) << n;
    EXPECT_EQ(number->width(), 16);
  }
  window.set_language("ru");
  EXPECT_TRUE(label_with(window, QStringLiteral("Поставь ловушку в игре — появится шкала «БАЗОВА ПАСТКА».")));
}

TEST(TrapPage, TheSwitchStoresAtOnceAndIsLockedWhileAWorkerRuns) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  window.navigate("trap");
  ASSERT_EQ(switches(window).size(), 1);
  Switch* toggle = switches(window).first();
  EXPECT_FALSE(fixture.stored_prefs().contains("trap_enabled"));
  EXPECT_FALSE(toggle->isChecked());
  EXPECT_TRUE(toggle->isEnabled());
  toggle->click();
  EXPECT_TRUE(core::json_is_true(fixture.stored_prefs(), "trap_enabled"));

  fixture.worker->is_running = true;
  window.render();
  ASSERT_EQ(switches(window).size(), 1);
  toggle = switches(window).first();
  EXPECT_TRUE(toggle->isChecked());
  EXPECT_FALSE(toggle->isEnabled());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class GuidePage : public ::testing::Test {
 protected:
  OrlimWindow& open(const core::Json& hotkey) {
    OrlimWindow& window = fixture_.make_window();
    window.hotkey = hotkey;
    window.navigate("guide");
    return window;
  }
  WindowFixture fixture_;
};

TEST_F(GuidePage, ShowsTheCurrentHotkeyAndF8OnKeyCaps) {
  for (const char* key : {"Z", "Ctrl + Z"}) {
    OrlimWindow& window = open(core::Json{{"label", key}, {"keys", core::Json::array({17, 90})}});
    QLabel* cap = label_with(window, QString::fromUtf8(key));
    ASSERT_TRUE(cap) << key;
    EXPECT_TRUE(cap->styleSheet().contains(QStringLiteral("border-bottom:3px solid"))) << key;
    EXPECT_TRUE(label_with(window, QStringLiteral("F8")));
  }
}

TEST_F(GuidePage, CaptionsTilesAndWrappingWithoutSidewaysScrolling) {
  OrlimWindow& window = open(core::Json{{"label", "Z"}, {"keys", core::Json::array({90})}});
  for (const char* caption : {"ЧОТИРИ КРОКИ", "ЩО ВМІЄ БОТ", "КЛАВІШІ"})
    EXPECT_TRUE(label_with(window, QString::fromUtf8(caption))) << caption;

  const QList<QScrollArea*> scrolls = window.frame->findChildren<QScrollArea*>();
  ASSERT_EQ(scrolls.size(), 1);
  QScrollArea* scroll = scrolls.first();
  QGridLayout* tiles = scroll->widget()->findChild<QGridLayout*>();
  ASSERT_TRUE(tiles);
  const char* texts[3][2] = {{"Сам закидає вудку й ловить зелене кільце", "Тримає плашку по центру рибки"},
                             {"Їсть і п’є зі слотів 1 і 2", "Відхиляє запити гравців клавішею N"},
                             {"Пауза й сповіщення при телепорті", "Сповіщення та керування з телефону"}};
  EXPECT_EQ(tiles->rowCount(), 3);
  EXPECT_EQ(tiles->columnCount(), 2);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 2; ++column) {
      QLayoutItem* item = tiles->itemAtPosition(row, column);
      ASSERT_TRUE(item && item->widget());
      EXPECT_EQ(item->widget()->findChildren<QLabel*>().last()->text(), QString::fromUtf8(texts[row][column]));
    }
  }

  window.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
  EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width());
  EXPECT_TRUE(scroll->verticalScrollBar()->maximum() > 0);  // the long texts wrap and the page scrolls
}

}  // namespace
}  // namespace gui
