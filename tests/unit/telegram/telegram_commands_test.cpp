// The owner's five commands: what each does to the window and what the bot answers.
#include <gtest/gtest.h>

#include <string>

#include "fake_command_window.h"
#include "telegram/telegram_commands.h"

namespace telegram_test {
namespace {

using core::Json;

class CommandsTest : public ::testing::Test {
 protected:
  // Runs `command` of the current run; `in_front` answers the foreground test and counts its calls.
  void run(const std::string& command, bool in_front = true) {
    telegram::handle_command(
        window, Json{{"generation", window.owner.current_generation}, {"command", command}, {"request_id", 7}},
        [this, in_front] {
          ++foreground_calls;
          return in_front;
        });
  }
  // The one answer sent, checked to carry the event's generation.
  std::string answer() const {
    EXPECT_EQ(window.owner.replies.size(), 1u);
    if (window.owner.replies.empty()) return {};
    EXPECT_EQ(window.owner.replies.back().generation, window.owner.current_generation);
    return window.owner.replies.back().text;
  }

  FakeCommandWindow window;
  int foreground_calls = 0;
};

TEST_F(CommandsTest, StartDuringAnUpdateAnswersTheUpdateWithoutAskingForTheGame) {
  for (const char* stage : {"downloading", "installing"}) {
    window.owner.replies.clear();
    window.update_state = stage;
    run("start", true);
    EXPECT_EQ(answer(), "Виконується оновлення. Дочекайся перезапуску.") << stage;
  }
  EXPECT_EQ(foreground_calls, 0);
  EXPECT_TRUE(window.calls.empty());
  EXPECT_FALSE(window.want_running.has_value());
}

TEST_F(CommandsTest, StartWithAWorkerRunningAnswersAlreadyOn) {
  window.running = true;
  window.state = "paused";
  window.lang = "ru";
  run("start");
  EXPECT_EQ(answer(), "Рыбалка уже включена.");
  EXPECT_EQ(foreground_calls, 0);
  EXPECT_EQ(window.state, "paused");
  EXPECT_TRUE(window.calls.empty());
}

TEST_F(CommandsTest, StartWithTheGameBehindAsksToOpenItAndLeavesTheWish) {
  run("start", false);
  EXPECT_EQ(answer(), "Відкрий активне вікно NG MP та повтори команду.");
  EXPECT_EQ(foreground_calls, 1);
  EXPECT_FALSE(window.want_running.has_value());
  EXPECT_TRUE(window.calls.empty());
}

TEST_F(CommandsTest, StartWithTheGameInFrontStartsAndSaysWhetherItRan) {
  struct Case {
    bool succeeds;
    const char* lang;
    const char* expected;
  };
  for (const Case& c : {Case{true, "uk", "Риболовлю увімкнено."}, Case{false, "uk", "Не вдалося увімкнути риболовлю."},
                        Case{true, "ru", "Рыбалка включена."}, Case{false, "ru", "Не удалось включить рыбалку."}}) {
    FakeCommandWindow fresh;
    fresh.lang = c.lang;
    fresh.start_succeeds = c.succeeds;
    telegram::handle_command(fresh, Json{{"generation", 1}, {"command", "start"}, {"request_id", 1}},
                             [] { return true; });
    ASSERT_EQ(fresh.owner.replies.size(), 1u);
    EXPECT_EQ(fresh.owner.replies[0].text, c.expected);
    EXPECT_EQ(fresh.want_running, std::optional<bool>(true));
    EXPECT_EQ(fresh.calls, std::vector<std::string>{"start"});
  }
}

TEST_F(CommandsTest, StopGivesTheSameAnswerWithAndWithoutAWorker) {
  struct Case {
    bool running;
    const char* state;
  };
  for (const Case& c : {Case{false, "ready"}, Case{true, "stopping"}}) {
    FakeCommandWindow fresh;
    fresh.running = c.running;
    fresh.state = "active";
    fresh.want_running = true;
    telegram::handle_command(fresh, Json{{"generation", 1}, {"command", "stop"}, {"request_id", 1}}, {});
    ASSERT_EQ(fresh.owner.replies.size(), 1u);
    EXPECT_EQ(fresh.owner.replies[0].text, "Риболовлю зупинено / зупиняється.");
    EXPECT_EQ(fresh.state, c.state);
    EXPECT_EQ(fresh.want_running, std::optional<bool>(false));
    EXPECT_EQ(fresh.calls, (std::vector<std::string>{"stop:telegram", "count:off"}));
  }
}

TEST_F(CommandsTest, StatsCountsTheSessionAndAllTimeAndAMissingCounterIsZero) {
  window.lang = "ru";
  window.total_counts = Json{{"caught", 12}, {"release_actions", 3}};
  run("stats");
  EXPECT_EQ(answer(), "🎣 Поймано за сессию: 0\nВсего: 12\nОтпущено: 3");

  window.owner.replies.clear();
  window.lang = "uk";
  window.session_counts = Json{{"caught", 5}};
  window.total_counts = Json::object();
  run("stats");
  EXPECT_EQ(answer(), "🎣 Спіймано за сесію: 5\nЗагалом: 0\nВідпущено: 0");
}

TEST_F(CommandsTest, TopListsTheTenHeaviestWithKilogramsLikePercentG) {
  for (int i = 0; i < 15; ++i) {
    window.trophies.push_back(Json{{"species", "roach"}, {"kg", i == 0 ? Json(2.0) : i == 1 ? Json(1.25) : Json(1)}});
  }
  window.trophies[2] = Json{{"species", "not_a_fish"}, {"kg", 1}};
  run("top");
  const std::string text = answer();
  EXPECT_EQ(text.rfind("🏆 Топ улову\n1. Плітка — 2 кг\n2. Плітка — 1.25 кг\n3. not_a_fish — 1 кг\n", 0), 0u) << text;
  EXPECT_NE(text.find("\n10. Плітка — 1 кг"), std::string::npos);
  EXPECT_EQ(text.find("\n11."), std::string::npos);

  window.owner.replies.clear();
  window.lang = "ru";
  window.trophies = Json{{{"species", "roach"}, {"kg", 0.5}}};
  run("top");
  EXPECT_EQ(answer(), "🏆 Топ улова\n1. Плотва — 0.5 кг");
}

TEST_F(CommandsTest, TopWithoutTrophiesSaysSo) {
  window.lang = "ru";
  run("top");
  EXPECT_EQ(answer(), "🏆 Топ улова\nПока нет подтверждённых трофеев.");
}

TEST_F(CommandsTest, StatusShowsTheWindowsStateWord) {
  window.state = "active";
  run("status");
  EXPECT_EQ(answer(), "📡 Стан: НА РИБОЛОВЛІ");
  window.owner.replies.clear();
  window.lang = "ru";
  run("status");
  EXPECT_EQ(answer(), "📡 Состояние: НА РЫБАЛКЕ");
}

TEST_F(CommandsTest, StaleRunsABotSwitchedOffAClosingWindowAndUnknownWordsGetNoAnswer) {
  struct Case {
    const char* name;
    Json values;
    bool enabled;
    bool closing;
  };
  const Case cases[] = {
      {"older run", Json{{"generation", 0}, {"command", "stats"}}, true, false},
      {"no run", Json{{"command", "stats"}}, true, false},
      {"run not a whole number", Json{{"generation", 1.0}, {"command", "stats"}}, true, false},
      {"bot off", Json{{"generation", 1}, {"command", "stop"}}, false, false},
      {"closing", Json{{"generation", 1}, {"command", "stop"}}, true, true},
      {"unknown word", Json{{"generation", 1}, {"command", "reboot"}}, true, false},
  };
  for (const Case& c : cases) {
    FakeCommandWindow fresh;
    fresh.owner.settings = Json{{"enabled", c.enabled}};
    fresh.closing = c.closing;
    fresh.want_running = true;
    telegram::handle_command(fresh, c.values, [] { return true; });
    EXPECT_TRUE(fresh.owner.replies.empty()) << c.name;
    EXPECT_TRUE(fresh.calls.empty()) << c.name;
    EXPECT_EQ(fresh.want_running, std::optional<bool>(true)) << c.name;
  }
}

TEST_F(CommandsTest, AnEventReadFromTextIsOfItsRunToo) {
  telegram::handle_command(window, Json::parse(R"({"generation": 1, "command": "stop", "request_id": 3})"), {});
  EXPECT_EQ(answer(), "Риболовлю зупинено / зупиняється.");
}

}  // namespace
}  // namespace telegram_test
