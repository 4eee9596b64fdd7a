#include "gui/orlim_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/update_controller.h"
#include "support/window_fixture.h"

namespace gui {
namespace {

using test_support::WindowFixture;

void run_deferred_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Searches the current tree only: frames of earlier builds wait for the event loop to delete them.
QPushButton* button_with_text(OrlimWindow& window, const QString& text) {
  for (QPushButton* button : window.frame->findChildren<QPushButton*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

QStringList kinds_of(OrlimWindow& root, const QStringList& texts) {
  QStringList kinds;
  for (const QString& text : texts) {
    QPushButton* button = button_with_text(root, text);
    kinds << (button ? button->property("kind").toString() : QStringLiteral("missing"));
  }
  return kinds;
}

TEST(OrlimWindow, ConstructionWithoutStoredPreferences) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  EXPECT_EQ(window.lang, "uk");
  EXPECT_EQ(window.theme, "green");
  EXPECT_EQ(window.hotkey, core::Json::parse(R"({"label": "Z", "keys": [90]})"));
  EXPECT_EQ(window.prefs, core::Json::parse(R"({"fish_action": "keep", "length": 3.0, "lock_on": false,
                                                "auto_cast": true, "fish_size": "large"})"));
  EXPECT_FALSE(fixture.prefs_stored());
  EXPECT_EQ(window.tg_draft, core::Json::parse(R"({"token": "123:abc", "owner_id": "42"})"));
  EXPECT_EQ(window.size(), QSize(760, 520));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("QUORVA FISH • 0.18.4"));
  EXPECT_EQ(window.accent(), QStringLiteral("#00F578"));
}

TEST(OrlimWindow, StoredChoicesAreAppliedWithoutWritingAnything) {
  WindowFixture fixture;
  const core::Json stored = core::Json::parse(
      R"({"language": "ru", "theme": "ocean", "topmost": true, "fish_action": "release", "length": 5.5})");
  fixture.store_prefs(stored);
  const auto stamp = std::filesystem::last_write_time(fixture.data_folder() / "preferences.dat");
  OrlimWindow& window = fixture.make_window(false);
  EXPECT_EQ(window.lang, "ru");
  EXPECT_EQ(window.accent(), QStringLiteral("#2EC5FF"));
  EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(window.prefs["fish_action"], "release");
  EXPECT_EQ(window.prefs["length"], 5.5);
  EXPECT_EQ(window.tg_draft, core::Json::parse(R"({"token": "", "owner_id": ""})"));
  EXPECT_EQ(std::filesystem::last_write_time(fixture.data_folder() / "preferences.dat"), stamp);
  EXPECT_EQ(fixture.stored_prefs(), stored);
}

TEST(OrlimWindow, AStoredThemeThatIsNoTextDrawsGreenAndIsWrittenBack) {
  WindowFixture fixture;
  fixture.store_prefs(core::Json::parse(R"({"theme": 5})"));
  OrlimWindow& window = fixture.make_window();
  EXPECT_EQ(window.theme, 5);
  EXPECT_EQ(window.accent(), QStringLiteral("#00F578"));
  window.save();
  EXPECT_EQ(fixture.stored_prefs()["theme"], 5);
}

TEST(OrlimWindow, EveryRenderLeavesExactlyOneFrame) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  const QPointer<QFrame> first = window.frame;
  window.render();
  window.render();
  EXPECT_EQ(window.root_layout->count(), 1);
  EXPECT_EQ(window.root_layout->itemAt(0)->widget(), window.frame.data());
  EXPECT_TRUE(first);  // deleted only when control returns to the event loop
  run_deferred_deletes();
  EXPECT_FALSE(first);
  EXPECT_EQ(window.findChildren<QFrame*>(QStringLiteral("window")).size(), 1);
}

TEST(OrlimWindow, ClickedButtonsOutliveTheRebuildTheyCause) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  QPointer<QPushButton> stats = button_with_text(window, QStringLiteral("Статистика"));
  ASSERT_TRUE(stats);
  QObject::connect(stats, &QPushButton::clicked, [&stats] { EXPECT_TRUE(stats); });
  stats->click();
  EXPECT_TRUE(stats);
  EXPECT_EQ(window.page, "stats");
  QPointer<QPushButton> russian = button_with_text(window, QStringLiteral("RU"));
  ASSERT_TRUE(russian);
  russian->click();
  EXPECT_TRUE(russian);
  EXPECT_EQ(window.lang, "ru");
  run_deferred_deletes();
  EXPECT_FALSE(stats);
  EXPECT_FALSE(russian);
}

TEST(OrlimWindow, KindsMarkTheCurrentPageAndLanguage) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  const QStringList pages{QStringLiteral("Риболовля"), QStringLiteral("Вудка"),        QStringLiteral("Пастка"),
                          window.t("telegram"),        QStringLiteral("Налаштування"), QStringLiteral("Статистика"),
                          QStringLiteral("Інструкція")};
  EXPECT_EQ(kinds_of(window, pages), (QStringList{"nav_active", "nav", "nav", "nav", "nav", "nav", "nav"}));
  EXPECT_EQ(kinds_of(window, {"UA", "RU"}), (QStringList{"selected", "chrome"}));

  window.navigate("nowhere");
  EXPECT_FALSE(kinds_of(window, pages).contains(QStringLiteral("nav_active")));
  const QString guide_title = window.t("guide_title");
  bool guide_shown = false;
  for (QLabel* label : window.frame->findChildren<QLabel*>()) guide_shown |= label->text() == guide_title;
  EXPECT_TRUE(guide_shown);
  window.navigate("guide");
  EXPECT_EQ(kinds_of(window, pages).last(), QStringLiteral("nav_active"));

  window.set_language("ru");
  EXPECT_EQ(kinds_of(window, {"UA", "RU"}), (QStringList{"chrome", "selected"}));
  EXPECT_NE(button_with_text(window, QStringLiteral("Рыбалка")), nullptr);
}

TEST(OrlimWindow, InstallButtonOnlyWhileAnUpdateIsReady) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  EXPECT_EQ(button_with_text(window, QStringLiteral("Встановити")), nullptr);
  window.update_controller->edit_state().ready = core::Json{{"file", "x"}};
  window.render();
  QPushButton* install = button_with_text(window, QStringLiteral("Встановити"));
  ASSERT_NE(install, nullptr);
  EXPECT_EQ(install->property("kind").toString(), QStringLiteral("primary"));
  auto* row = static_cast<QHBoxLayout*>(window.header->layout());
  const int at = row->indexOf(install);
  ASSERT_GT(at, 0);
  EXPECT_NE(row->itemAt(at - 1)->spacerItem(), nullptr);
  EXPECT_EQ(row->itemAt(at + 1)->widget()->property("kind").toString(), QStringLiteral("chrome"));
  EXPECT_EQ(row->count(), at + 3);  // then minimise and close
  window.update_controller->edit_state().ready.reset();
  window.render();
  EXPECT_EQ(button_with_text(window, QStringLiteral("Встановити")), nullptr);
}

TEST(OrlimWindow, VersionAndTitleInTheAccent) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  window.set_theme("red");
  QStringList texts;
  for (QLabel* label : window.frame->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("v0.18.4")));
  EXPECT_TRUE(texts.contains(QStringLiteral("QUORVA  <span style=\"color:#FF4766\">FISH</span>")));
  EXPECT_EQ(fixture.stored_prefs()["theme"], "red");
}

void send_mouse(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(5, 5), QPointF(global), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &event);
}

TEST(OrlimWindow, DraggingTheHeaderKeepsTheGrabbedPointUnderTheCursor) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  window.move(100, 100);
  const QPoint start = window.frameGeometry().topLeft();
  send_mouse(window.header, QEvent::MouseMove, start + QPoint(40, 40), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(window.frameGeometry().topLeft(), start);  // no press yet
  send_mouse(window.header, QEvent::MouseButtonPress, start + QPoint(30, 20), Qt::RightButton, Qt::RightButton);
  EXPECT_FALSE(window.drag_offset.has_value());
  send_mouse(window.header, QEvent::MouseButtonPress, start + QPoint(30, 20), Qt::LeftButton, Qt::LeftButton);
  ASSERT_TRUE(window.drag_offset.has_value());
  EXPECT_EQ(*window.drag_offset, QPoint(30, 20));
  send_mouse(window.header, QEvent::MouseMove, start + QPoint(80, 90), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(window.frameGeometry().topLeft(), start);  // the left button is not held
  send_mouse(window.header, QEvent::MouseMove, start + QPoint(80, 90), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(window.frameGeometry().topLeft(), start + QPoint(50, 70));
}

TEST(OrlimWindow, TopmostWithoutStoringTouchesOnlyTheFlag) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  const core::Json before = window.prefs;
  window.set_topmost(true, false);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(window.prefs, before);
  EXPECT_FALSE(fixture.prefs_stored());
  window.set_topmost(false);
  EXPECT_EQ(fixture.stored_prefs()["topmost"], false);
}

TEST(OrlimWindow, LanguageReachesTheBotAlsoWhenSavingFails) {
  for (const bool save_fails : {false, true}) {
    WindowFixture fixture;
    OrlimWindow& window = fixture.make_window();
    if (save_fails) std::filesystem::create_directories(fixture.data_folder() / "preferences.tmp" / "x");
    const core::Json before = fixture.bot->settings;
    window.set_language("ru");
    EXPECT_EQ(window.lang, "ru");
    ASSERT_EQ(fixture.bot->configured.size(), 1u) << save_fails;
    core::Json expected = before;
    expected["language"] = "ru";
    EXPECT_EQ(fixture.bot->configured[0], expected);
    EXPECT_NE(button_with_text(window, QStringLiteral("Рыбалка")), nullptr);
    EXPECT_EQ(fixture.prefs_stored(), !save_fails);
  }
}

TEST(OrlimWindow, AFailingClickHandlerGoesNoFurther) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  int runs = 0;
  const auto handler = [&runs] {
    ++runs;
    throw std::runtime_error("broken handler");
  };
  kit::ButtonArgs args;
  args.text = QStringLiteral("x");
  args.on_click = handler;
  std::unique_ptr<QPushButton> failing(window.button(args));
  failing->click();
  EXPECT_EQ(runs, 1);
}

TEST(OrlimWindow, SaveKeepsUnknownKeys) {
  WindowFixture fixture;
  fixture.store_prefs(core::Json::parse(R"({"future_key": [1, 2], "hotkey": {"label": "X", "keys": [88]}})"));
  OrlimWindow& window = fixture.make_window();
  window.theme = "ice";
  window.save();
  const core::Json stored = fixture.stored_prefs();
  EXPECT_EQ(stored["future_key"], core::Json::parse("[1, 2]"));
  EXPECT_EQ(stored["theme"], "ice");
  EXPECT_EQ(stored["language"], "uk");
  EXPECT_EQ(stored["hotkey"], core::Json::parse(R"({"label": "X", "keys": [88]})"));
}

}  // namespace
}  // namespace gui
