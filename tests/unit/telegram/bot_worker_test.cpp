#include "telegram/bot_worker.h"

#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "core/text.h"
#include "telegram/bot_texts.h"
#include "worker_fixture.h"

namespace {

using telegram_test::Json;
using telegram_test::RecordingWait;
using Strings = std::vector<std::string>;

class BotWorkerTest : public telegram_test::WorkerFixture {};

TEST_F(BotWorkerTest, ConnectionFailuresThatEndTheWorker) {
  struct Case {
    const char* name;
    std::function<void(telegram_test::ScriptedBotApi&)> script;
    Strings events;
    Strings methods;
  };
  const Case cases[] = {
      {"wrong token", [](auto& api) { api.then_error("getMe", "http_401"); }, {"connecting", "bad_token"}, {"getMe"}},
      {"webhook set",
       [](auto& api) {
         api.then_result("getMe", Json{{"username", "qf_bot"}});
         api.then_result("getWebhookInfo", Json{{"url", "https://hook.example/x"}});
       },
       {"connecting", "webhook_conflict"},
       {"getMe", "getWebhookInfo"}},
      {"other status", [](auto& api) { api.then_error("getMe", "http_404"); }, {"connecting", "http_404"}, {"getMe"}},
      {"conflict", [](auto& api) { api.then_error("getMe", "http_409"); }, {"connecting", "poll_conflict"}, {"getMe"}},
      {"answer of the wrong shape",
       [](auto& api) {
         api.then_result("getMe", Json{{"username", "qf_bot"}});
         api.then_result("getWebhookInfo", Json());
         api.then_result("getUpdates", Json("not a list"));
       },
       {"connecting", "service_error"},
       {"getMe", "getWebhookInfo", "getUpdates"}},
  };
  for (const auto& c : cases) {
    api = std::make_shared<telegram_test::ScriptedBotApi>();
    events.clear();
    auto worker = make();
    c.script(*api);
    run(*worker);
    EXPECT_EQ(events.texts(), c.events) << c.name;
    EXPECT_EQ(api->polling_methods(), c.methods) << c.name;
    EXPECT_TRUE(worker->finished() && worker->stop_requested()) << c.name;
  }
  EXPECT_TRUE(waits.waits().empty());  // nothing retried, no send thread to wait for
}

TEST_F(BotWorkerTest, RetriedConnectionBacksOffAndHonoursRetryAfter) {
  for (auto [code, retry] : std::vector<std::pair<std::string, int>>{{"network_error", 0},
                                                                     {"http_502", 0},
                                                                     {"http_429", 20},
                                                                     {"http_408", 0},
                                                                     {"http_500", 0},
                                                                     {"http_504", 0},
                                                                     {"http_503", 0}}) {
    api->then_error("getMe", code, retry);
  }
  script_connection("a");  // a user name too short to be one
  auto worker = make();
  stop_at_next_poll(*worker);
  run(*worker);

  Strings expected;
  for (int i = 0; i < 7; ++i) expected.insert(expected.end(), {"connecting", "retrying"});
  expected.insert(expected.end(), {"connecting", "connected@"});
  EXPECT_EQ(events.texts(), expected);
  EXPECT_EQ(waits.waits(), (std::vector<double>{1, 2, 20, 8, 15, 15, 15, 2.0}));
  EXPECT_EQ(api->calls_of("sendMessage").size(), 1u);  // the greeting
}

TEST_F(BotWorkerTest, StopDuringABackOffEndsAtOnceWithoutAnotherEvent) {
  auto worker = make();
  api->then("getMe", [&](const Json&, core::Event*) -> Json {
    worker->stop();
    throw telegram::TelegramError("network_error");
  });
  run(*worker);
  EXPECT_EQ(events.texts(), (Strings{"connecting", "retrying"}));
  EXPECT_EQ(api->polling_methods(), Strings{"getMe"});
  EXPECT_TRUE(worker->finished());
}

TEST_F(BotWorkerTest, RefusedGreetingReportsNeedStartAfterEveryPoll) {
  script_connection();
  api->then_error("sendMessage", "http_403");
  api->then_result("getUpdates", Json::array());
  api->then_result("getUpdates", Json());  // a missing result counts as an empty list
  auto worker = make();
  stop_at_next_poll(*worker);
  run(*worker);
  EXPECT_EQ(events.texts(),
            (Strings{"connecting", "connected@qf_bot", "need_start@qf_bot", "need_start@qf_bot", "need_start@qf_bot"}));
  EXPECT_FALSE(worker->owner_ready());
}

TEST_F(BotWorkerTest, GreetingAndPollsWithCommandsInUpdateOrder) {
  api->then_result("getMe", Json{{"username", "qf_bot"}});
  api->then_result("getWebhookInfo", Json::object());
  api->then_result("getUpdates", Json::array({Json{{"update_id", 7}}, Json{{"update_id", 9}}}));
  auto message = [](long long id, const std::string& text) {
    return Json{
        {"update_id", id},
        {"message",
         {{"from", {{"id", 42}}}, {"chat", {{"id", 42}, {"type", "private"}}}, {"date", kCreatedAt}, {"text", text}}}};
  };
  api->then_result("getUpdates", Json::array({message(10, "/stats"), message(11, "/off")}));
  auto worker = make();
  stop_at_next_poll(*worker);
  run(*worker);

  EXPECT_EQ(events.texts(),
            (Strings{"connecting", "connected@qf_bot", "connected@qf_bot", "command stats #10", "command stop #11"}));
  const auto greeting = api->calls_of("sendMessage").at(0).values;
  EXPECT_EQ(greeting["chat_id"], 42);
  EXPECT_EQ(greeting["text"], telegram::bot_words("ru").hello);
  const auto polls = api->calls_of("getUpdates");
  ASSERT_EQ(polls.size(), 3u);
  EXPECT_EQ(polls[0].values.dump(),
            R"({"offset":-1,"limit":1,"timeout":0,"allowed_updates":["message","callback_query"]})");
  EXPECT_EQ(polls[1].values.dump(),
            R"({"offset":10,"limit":100,"timeout":5,"allowed_updates":["message","callback_query"]})");
  EXPECT_EQ(polls[2].values["offset"], 12);
}

TEST_F(BotWorkerTest, FailedPollResyncsAndQueuesTheAgainTextOnce) {
  script_connection();
  api->then_error("getUpdates", "network_error");                          // poll
  api->then_error("getUpdates", "http_500");                               // resync fails
  api->then_result("getUpdates", Json::array({Json{{"update_id", 50}}}));  // resync
  api->then("getUpdates", [this](const Json&, core::Event*) {              // poll, once "again" went out
    EXPECT_TRUE(api->wait_for([](const auto& calls) {
      for (const auto& call : calls)
        if (call.method == "sendMessage" && call.values["text"] == telegram::bot_words("ru").again) return true;
      return false;
    }));
    return Json::array();
  });
  api->then_error("getUpdates", "http_429", 3);  // poll
  auto worker = make();
  stop_at_next_poll(*worker);
  run(*worker);

  EXPECT_EQ(events.texts(),
            (Strings{"connecting", "connected@qf_bot", "retrying", "retrying", "connected@qf_bot", "retrying"}));
  // 1, then 2; the successful cycle resets the delay, so the 429 waits its own 3 s.
  EXPECT_EQ(waits.waits(), (std::vector<double>{1, 2, 3, 2.0}));
  std::vector<long long> offsets;
  for (const auto& call : api->calls_of("getUpdates")) offsets.push_back(call.values["offset"].get<long long>());
  EXPECT_EQ(offsets, (std::vector<long long>{-1, 0, -1, -1, 51, 51, -1}));
  // "again" once; the resync after the 429 was cut short by the stop.
  std::size_t again = 0;
  for (const auto& call : api->calls_of("sendMessage"))
    if (call.values["text"] == telegram::bot_words("ru").again) ++again;
  EXPECT_EQ(again, 1u);
}

TEST_F(BotWorkerTest, ConflictsAndBadTokenWhilePollingEndTheWorker) {
  for (auto [code, status] :
       std::vector<std::pair<std::string, std::string>>{{"http_409", "poll_conflict"}, {"http_401", "bad_token"}}) {
    api = std::make_shared<telegram_test::ScriptedBotApi>();
    api->otherwise("sendMessage", [](const Json&, core::Event*) { return Json(true); });
    events.clear();
    script_connection();
    api->then_error("getUpdates", code);
    auto worker = make();
    run(*worker);
    EXPECT_EQ(events.texts(), (Strings{"connecting", "connected@qf_bot", status}));
    EXPECT_TRUE(worker->finished());
  }
}

TEST_F(BotWorkerTest, AWorkerStoppedWhileWaitingForItsPredecessorNeverCalls) {
  RecordingWait real_waits(true);
  auto previous = make();
  auto worker = std::make_shared<telegram::BotWorker>(
      telegram_test::valid_settings(),
      [this](std::string_view kind, Json values) { events.add_worker_event(kind, values); }, api, previous,
      telegram::BotRuntime{&clock, &wall, real_waits.fn()});
  std::thread polling([&] { worker->run(); });
  worker->stop();
  EXPECT_FALSE(worker->finished());  // not before its predecessor
  previous->stop();
  previous->run();  // ends at once: stopped before it began
  polling.join();
  EXPECT_TRUE(worker->finished());
  EXPECT_TRUE(events.texts().empty());
  EXPECT_TRUE(api->calls().empty());
  for (double w : real_waits.waits()) EXPECT_EQ(w, 0.1);
}

TEST_F(BotWorkerTest, AWorkerWhosePredecessorEndedConnectsAtOnce) {
  auto previous = make();
  previous->stop();
  run(*previous);
  api->then_error("getMe", "http_401");
  auto worker = make(telegram_test::valid_settings(), previous);
  run(*worker);
  EXPECT_EQ(events.texts(), (Strings{"connecting", "bad_token"}));
  EXPECT_EQ(waits.waits(), std::vector<double>{0.1});
}

}  // namespace
