#include "telegram/local_telegram.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "bot_test_support.h"
#include "core/clock.h"
#include "platform/files.h"
#include "telegram/bot_worker.h"
#include "telegram/settings_store.h"
#include "telegram/telegram_error.h"
#include "support/test_env.h"
#include "unit/app/settings_test_env.h"

namespace {

using telegram_test::Json;
using telegram_test::ScriptedBotApi;
using Strings = std::vector<std::string>;

const std::string kOtherToken = "654321:zyxwvutsrqponmlkjihgfedcbaZYXWVU";

class LocalTelegramTest : public ::testing::Test {
 protected:
  ~LocalTelegramTest() override { bot.reset(); }

  // Each worker's client connects as "qf_bot" and then holds every poll until the worker stops.
  telegram::ApiFactory factory() {
    return [this](const std::string& token) {
      auto api = std::make_shared<ScriptedBotApi>();
      if (script_next_client) std::exchange(script_next_client, nullptr)(*api);
      api->then_result("getMe", Json{{"username", "qf_bot"}});
      api->then_result("getWebhookInfo", Json::object());
      api->then_result("getUpdates", Json::array());
      api->otherwise("sendMessage", [](const Json&, core::Event*) { return Json(true); });
      api->otherwise("getUpdates", [this](const Json& values, core::Event* abort) {
        if (++held_polls > 1) overlapping = true;
        Json result;
        try {
          result = telegram_test::hold_until_aborted(values, abort);
        } catch (...) {
          --held_polls;
          throw;
        }
        return result;
      });
      std::lock_guard guard(mutex);
      const std::size_t index = apis.size();
      api->on_call = [this, index](const std::string& method) {
        std::lock_guard inner(mutex);
        call_order.push_back(index);
      };
      apis.push_back(api);
      tokens.push_back(token);
      return api;
    };
  }

  void make(bool preview = false, bool with_maker = true) {
    bot = std::make_unique<telegram::LocalTelegram>(
        [this](const std::string& name, Json values) {
          std::string text = name.substr(std::string("telegram_").size()) + " g" +
                             std::to_string(values.at("generation").get<long long>()) + " ";
          values.erase("generation");
          gui.add_worker_event(name == "telegram_command" ? "command" : "status", values);
          const auto last = gui.texts().back();
          gui_texts.add(text + last);
        },
        preview, with_maker ? factory() : telegram::ApiFactory(), telegram::BotRuntime{&clock, &wall, waits.fn()});
  }

  std::size_t clients() {
    std::lock_guard guard(mutex);
    return apis.size();
  }

  qf_test::SettingsEnv env;
  core::FakeClock clock;
  core::FakeWallClock wall{1'700'000'000.0};
  telegram_test::RecordingWait waits{true};
  telegram_test::EventLog gui;        // bare worker-style texts
  telegram_test::EventLog gui_texts;  // "status g1 connected@qf_bot"
  std::mutex mutex;
  std::vector<std::shared_ptr<ScriptedBotApi>> apis;
  std::vector<std::string> tokens;
  std::vector<std::size_t> call_order;
  std::atomic<int> held_polls{0};
  std::atomic<bool> overlapping{false};
  // Scripts the next client's first answers (before the usual ones).
  std::function<void(ScriptedBotApi&)> script_next_client;
  std::unique_ptr<telegram::LocalTelegram> bot;
};

TEST_F(LocalTelegramTest, StoredEnabledSettingsStartTheBotUnlessPreviewing) {
  telegram::save_settings(telegram_test::valid_settings());
  make(true);
  EXPECT_EQ(bot->status(), "off");
  EXPECT_EQ(bot->generation(), 0);
  EXPECT_EQ(bot->worker(), nullptr);

  make();
  ASSERT_TRUE(gui_texts.wait_for("status g1 connected@qf_bot"));
  EXPECT_EQ(gui_texts.texts().front(), "status g1 connecting");
  EXPECT_EQ(bot->status(), "connected");
  EXPECT_EQ(bot->username(), "qf_bot");
  EXPECT_EQ(tokens, Strings{telegram_test::kToken});
  ASSERT_TRUE(apis[0]->wait_for([](const auto& calls) {
    return std::any_of(calls.begin(), calls.end(), [](const auto& call) { return call.method == "sendMessage"; });
  }));
  EXPECT_EQ(apis[0]->calls_of("sendMessage").at(0).values["text"], telegram::bot_words("ru").hello);
}

// Without a client maker each worker talks to the service through the program's own HTTPS client.
// A proxy that refuses every connection stands in for the service, so the test stays on this
// machine: the worker's first call fails as a network failure and it goes on retrying.
TEST_F(LocalTelegramTest, WithoutAClientMakerTheWorkerUsesTheProgramsClient) {
  test_support::ScopedEnv proxy("https_proxy", "http://127.0.0.1:1");
  test_support::ScopedEnv proxy_upper("HTTPS_PROXY", "http://127.0.0.1:1");
  test_support::ScopedEnv no_proxy("no_proxy", std::nullopt);
  test_support::ScopedEnv no_proxy_upper("NO_PROXY", std::nullopt);
  telegram::save_settings(telegram_test::valid_settings());
  ASSERT_NO_THROW(make(false, false));
  EXPECT_EQ(bot->generation(), 1);
  EXPECT_NE(bot->worker(), nullptr);
  EXPECT_TRUE(gui_texts.wait_for("status g1 retrying"));
  EXPECT_EQ(gui_texts.texts().front(), "status g1 connecting");
}

TEST_F(LocalTelegramTest, StoredSettingsThatNoLongerPassReportTheirCode) {
  telegram::save_settings(Json{{"enabled", true}, {"token", telegram_test::kToken}, {"owner_id", "0"}});
  make();
  EXPECT_EQ(bot->status(), "id_format");
  EXPECT_EQ(bot->generation(), 1);
  EXPECT_EQ(bot->worker(), nullptr);
  EXPECT_EQ(gui_texts.texts(), Strings{"status g1 id_format"});
  EXPECT_EQ(clients(), 0u);
}

TEST_F(LocalTelegramTest, LanguageChangeKeepsTheWorkerAndATokenChangeReplacesIt) {
  make();
  bot->configure(telegram_test::valid_settings("ru"));
  ASSERT_TRUE(gui_texts.wait_for("status g1 connected@qf_bot"));
  const auto first = bot->worker();

  bot->configure(telegram_test::valid_settings("uk"));
  EXPECT_EQ(bot->worker(), first);
  EXPECT_EQ(bot->generation(), 1);
  EXPECT_EQ(&first->words(), &telegram::bot_words("uk"));
  EXPECT_EQ(bot->config()["language"], "uk");

  Json changed = telegram_test::valid_settings("uk");
  changed["token"] = kOtherToken;
  bot->configure(changed);
  EXPECT_EQ(bot->generation(), 2);
  EXPECT_NE(bot->worker(), first);
  EXPECT_TRUE(first->stop_requested());
  ASSERT_TRUE(gui_texts.wait_for("status g2 connected@qf_bot"));
  EXPECT_FALSE(bot->reply("answer to an old command", 1));
  EXPECT_TRUE(bot->reply("answer", 2));
  EXPECT_TRUE(bot->reply("answer without generation"));
  EXPECT_EQ(tokens, (Strings{telegram_test::kToken, kOtherToken}));
  EXPECT_EQ(telegram::load_settings()["token"], kOtherToken);
}

TEST_F(LocalTelegramTest, AReplacedWorkersLateReportIsDropped) {
  core::Event release;
  script_next_client = [&](ScriptedBotApi& api) {
    api.then("getMe", [&](const Json&, core::Event*) -> Json {
      release.wait(10.0);  // a call that outlasts its worker's generation
      throw telegram::TelegramError("http_401");
    });
  };
  make();
  bot->configure(telegram_test::valid_settings());
  ASSERT_TRUE(gui_texts.wait_for("status g1 connecting"));
  Json changed = telegram_test::valid_settings();
  changed["token"] = kOtherToken;
  bot->configure(changed);
  release.set();
  ASSERT_TRUE(gui_texts.wait_for("status g2 connected@qf_bot"));
  for (const auto& text : gui_texts.texts()) EXPECT_EQ(text.find("bad_token"), std::string::npos) << text;
  EXPECT_EQ(bot->status(), "connected");
}

TEST_F(LocalTelegramTest, SwitchingOffAndOnTwiceNeverPollsTwiceAtOnce) {
  make();
  bot->configure(telegram_test::valid_settings());
  ASSERT_TRUE(gui_texts.wait_for("status g1 connected@qf_bot"));
  Json off = telegram_test::valid_settings();
  off["enabled"] = false;
  bot->configure(off);
  bot->configure(telegram_test::valid_settings());
  bot->configure(off);
  bot->configure(telegram_test::valid_settings());
  ASSERT_TRUE(gui_texts.wait_for("status g5 connected@qf_bot"));
  bot.reset();  // joins every thread while the last poll is held

  const Strings texts = gui_texts.texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "status g2 off"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "status g4 off"), texts.end());
  EXPECT_FALSE(overlapping.load());
  EXPECT_EQ(held_polls.load(), 0);
  std::lock_guard guard(mutex);
  EXPECT_TRUE(std::is_sorted(call_order.begin(), call_order.end()));  // each worker after its predecessor
}

TEST_F(LocalTelegramTest, ConfigureChecksPartlyFilledSettingsBeforeStoringAnything) {
  make();
  bot->configure(telegram_test::valid_settings());
  ASSERT_TRUE(gui_texts.wait_for("status g1 connected@qf_bot"));
  const auto worker = bot->worker();
  const std::string stored = platform::read_file(env.data_folder() / "telegram_local.dat");
  struct Case {
    const char* name;
    Json value;
  };
  const Case cases[] = {
      {"enabled with an empty token", {{"enabled", true}, {"owner_id", "42"}}},
      {"off, no id, a token of blanks", {{"enabled", false}, {"token", "   "}}},
      {"bad id", {{"token", telegram_test::kToken}, {"owner_id", "12a"}}},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(bot->configure(c.value), telegram::TelegramError) << c.name;
    EXPECT_EQ(platform::read_file(env.data_folder() / "telegram_local.dat"), stored) << c.name;
    EXPECT_EQ(bot->config(), telegram::settings(telegram_test::valid_settings())) << c.name;
    EXPECT_EQ(bot->worker(), worker) << c.name;
    EXPECT_EQ(bot->generation(), 1) << c.name;
  }

  bot->configure(Json{{"token", ""}, {"owner_id", ""}, {"enabled", false}});
  EXPECT_EQ(telegram::load_settings(), telegram::settings());
  EXPECT_EQ(bot->status(), "off");
  EXPECT_EQ(gui_texts.texts().back(), "status g2 off");
  EXPECT_TRUE(worker->stop_requested());
}

TEST_F(LocalTelegramTest, NoticesAndRepliesNeedARunningEnabledBot) {
  make();
  EXPECT_FALSE(bot->notify("stuck", "x"));
  EXPECT_FALSE(bot->reply("x"));
  bot->close();
  bot->close();
  EXPECT_EQ(bot->generation(), 2);
  EXPECT_EQ(gui_texts.texts(), (Strings{"status g1 off", "status g2 off"}));

  Json settings = telegram_test::valid_settings();
  settings["alerts"] = {{"stuck", false}};
  bot->configure(settings);
  EXPECT_FALSE(bot->notify("stuck", "x"));
  EXPECT_TRUE(bot->notify("bag_full", "x"));
  EXPECT_FALSE(bot->notify("bag_full", "x"));
  bot->close();
  EXPECT_FALSE(bot->reply("x"));
}

TEST_F(LocalTelegramTest, ClosingAbortsTheHeldPollAndDestroyingJoinsEverything) {
  make();
  bot->configure(telegram_test::valid_settings());
  ASSERT_TRUE(gui_texts.wait_for("status g1 connected@qf_bot"));
  ASSERT_TRUE(apis[0]->wait_for([](const auto& calls) { return calls.size() >= 5; }));  // the held poll began
  const auto worker = bot->worker();
  bot->close();
  bot.reset();
  EXPECT_TRUE(worker->finished());
  EXPECT_EQ(held_polls.load(), 0);
  EXPECT_EQ(gui_texts.texts().back(), "status g2 off");
}

}  // namespace
