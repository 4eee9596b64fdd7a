// The window's side of the bot: which alerts a worker must watch for, the rod item a notice names,
// and the owner's commands and notices reaching the bot through the window.
#include <gtest/gtest.h>

#include <string>

#include <QLabel>

#include "support/window_fixture.h"

namespace gui {
namespace {

using core::Json;

Json alerts_with(bool fish_loss, bool missing_gear) {
  return Json{{"fishing_error", true},        {"fish_loss", fish_loss}, {"unknown_error", true},
              {"missing_gear", missing_gear}, {"stuck", true},          {"scene_change", true},
              {"needs_missing", true},        {"offer_declined", true}, {"bag_full", true}};
}

TEST(WindowTelegram, TheWorkerWatchesAlertsOnlyWhileTheBotIsOnWithALossOrGearAlert) {
  struct Case {
    const char* name;
    bool enabled;
    bool fish_loss;
    bool missing_gear;
    bool observe;
  };
  for (const Case& c :
       {Case{"bot off, both alerts on", false, true, true, false},
        Case{"on, missing gear alone", true, false, true, true}, Case{"on, fish loss alone", true, true, false, true},
        Case{"on, both off", true, false, false, false}}) {
    test_support::WindowFixture fixture;
    OrlimWindow& window =
        fixture.make_window(true, Json{{"enabled", c.enabled}, {"alerts", alerts_with(c.fish_loss, c.missing_gear)}});
    window.sync_telegram_observation();
    ASSERT_EQ(fixture.worker->sent.size(), 1u) << c.name;
    EXPECT_EQ(fixture.worker->sent[0], (Json{{"command", "observe_alerts"}, {"enabled", c.observe}})) << c.name;
  }
}

TEST(WindowTelegram, ItemNamesComeFromTheCompletedRodProfile) {
  test_support::WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  EXPECT_EQ(window.telegram_item_name("bait"), "Кукурудза");
  window.prefs["rod_profile"] = Json{{"reel", "  Котушка «Мрія» "}, {"bait", ""}};
  EXPECT_EQ(window.telegram_item_name("reel"), "Котушка «Мрія»");
  EXPECT_EQ(window.telegram_item_name("bait"), "Кукурудза");
  EXPECT_EQ(window.telegram_item_name("anchor"), "");
}

TEST(WindowTelegram, CommandsAreAnsweredInTheWindowsLanguageAndState) {
  test_support::WindowFixture fixture;
  OrlimWindow& window = fixture.make_window(true, Json{{"enabled", true}});
  fixture.bot->current_generation = 3;
  window.state = "waiting";
  window.handle_command(Json{{"generation", 3}, {"command", "status"}, {"request_id", 1}});
  window.set_language("ru");
  window.handle_command(Json{{"generation", 3}, {"command", "start"}, {"request_id", 2}});
  window.handle_command(Json{{"generation", 2}, {"command", "status"}, {"request_id", 3}});
  ASSERT_EQ(fixture.bot->replies.size(), 2u);
  EXPECT_EQ(fixture.bot->replies[0].text, "📡 Стан: ОЧІКУВАННЯ");
  EXPECT_EQ(fixture.bot->replies[0].generation, 3);
  // No foreground test was given to this window: the game never counts as in front.
  EXPECT_EQ(fixture.bot->replies[1].text, "Открой активное окно NG MP и повтори команду.");
  EXPECT_TRUE(fixture.worker->calls.empty());
}

TEST(WindowTelegram, StopStopsTheWorkerForTheBot) {
  test_support::WindowFixture fixture;
  OrlimWindow& window = fixture.make_window(true, Json{{"enabled", true}});
  fixture.worker->is_running = true;
  window.want_running = true;
  window.state = "active";
  window.handle_command(Json{{"generation", 1}, {"command", "stop"}, {"request_id", 1}});
  EXPECT_EQ(fixture.worker->calls, std::vector<std::string>{"stop:telegram"});
  EXPECT_FALSE(window.want_running);
  EXPECT_EQ(window.state, "stopping");
  ASSERT_EQ(fixture.bot->replies.size(), 1u);
  EXPECT_EQ(fixture.bot->replies[0].text, "Риболовлю зупинено / зупиняється.");
}

TEST(WindowTelegram, AGearNoticeNamesThePartTheProfileItemAndTheReason) {
  test_support::WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  window.set_language("ru");
  window.prefs["rod_profile"] = Json{{"reel", "Котушка «Мрія»"}};
  window.notify_telegram("missing_gear", "reel", "no_stock");
  window.notify_telegram("stuck");
  ASSERT_EQ(fixture.bot->notices.size(), 2u);
  EXPECT_EQ(fixture.bot->notices[0].kind, "missing_gear");
  EXPECT_EQ(fixture.bot->notices[0].text,
            "🧰 Проверь снасти: удочка не собрана.\nКатушка: Котушка «Мрія»\nВ списке нет "
            "доступных "
            "предметов.");
  EXPECT_EQ(fixture.bot->notices[1].text, "⏳ Бот застрял: 4 мин нет заброса или интерфейса рыбалки. Проверь игру.");
}

TEST(WindowTelegram, AWindowWithoutABotIgnoresCommandsAndNotices) {
  test_support::WindowFixture fixture;
  OrlimWindow& window = fixture.make_window(false);
  window.handle_command(Json{{"generation", 0}, {"command", "stop"}});
  window.notify_telegram("fish_loss");
  window.sync_telegram_observation();
  window.navigate("telegram");
  EXPECT_TRUE(fixture.worker->calls.empty());
  EXPECT_TRUE(fixture.worker->sent.empty());
  EXPECT_EQ(window.telegram_state_label->text(), QStringLiteral("Підключення вимкнено"));
}

}  // namespace
}  // namespace gui
