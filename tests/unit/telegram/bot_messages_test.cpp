#include <string>

#include <gtest/gtest.h>

#include "core/text.h"
#include "telegram/bot_texts.h"
#include "telegram/bot_worker.h"
#include "worker_fixture.h"

namespace {

using telegram_test::Json;
using Strings = std::vector<std::string>;

class BotMessagesTest : public telegram_test::WorkerFixture {
 protected:
  static Json message(const std::string& text, Json changes = Json::object()) {
    Json m{{"from", {{"id", 42}, {"is_bot", false}}},
           {"chat", {{"id", 42}, {"type", "private"}}},
           {"date", kCreatedAt},
           {"text", text}};
    for (auto& [key, value] : changes.items()) m[key] = value;
    return m;
  }
  static Json press(const std::string& data, Json message_changes = Json::object()) {
    return Json{{"id", "cb-1"}, {"from", {{"id", 42}}}, {"data", data}, {"message", message("", message_changes)}};
  }
};

TEST_F(BotMessagesTest, UpdatesBecomeCommandsMenusOrNothing) {
  struct Case {
    const char* name;
    Json update;  // update_id 10 unless it has its own
    Strings events;
    long long offset;   // afterwards (the worker starts at 5)
    std::size_t menus;  // texts queued
    std::size_t answers;
  };
  const Json stranger{{"id", 43}};
  const Case cases[] = {
      {"slash with bot name", {{"message", message("/stats@Any_bot")}}, {"command stats #10"}, 11, 0, 0},
      {"slash in capitals", {{"message", message("/STATUS")}}, {"command status #10"}, 11, 0, 0},
      {"blanks around", {{"message", message(" \t/on \n")}}, {"command start #10"}, 11, 0, 0},
      {"slash with a word after", {{"message", message("/on now")}}, {}, 11, 0, 0},
      {"label of the language", {{"message", message("🏆 Топ улова")}}, {"command top #10"}, 11, 0, 0},
      {"label of the other language", {{"message", message("🏆 Топ улову")}}, {}, 11, 0, 0},
      {"label in other case", {{"message", message("🎣 УЛОВ")}}, {}, 11, 0, 0},
      {"start gives the menu", {{"message", message("/start")}}, {}, 11, 1, 0},
      {"help in capitals with name", {{"message", message("/HELP@qf_bot")}}, {}, 11, 1, 0},
      {"start with a parameter", {{"message", message("/start abc")}}, {}, 11, 0, 0},
      {"button", {{"callback_query", press("qvr:stop")}}, {"command stop #10"}, 11, 0, 1},
      {"button of an old message",
       {{"callback_query", press("qvr:top", {{"date", 1.0}})}},
       {"command top #10"},
       11,
       0,
       1},
      {"unknown button data", {{"callback_query", press("qvr:fish")}}, {}, 11, 0, 0},
      {"empty press uses the message",
       {{"callback_query", Json::object()}, {"message", message("/top")}},
       {"command top #10"},
       11,
       0,
       0},
      {"group chat", {{"message", message("/stats", {{"chat", {{"id", 42}, {"type", "group"}}}})}}, {}, 11, 0, 0},
      {"another user", {{"message", message("/stats", {{"from", stranger}})}}, {}, 11, 0, 0},
      {"another chat", {{"message", message("/stats", {{"chat", {{"id", 43}, {"type", "private"}}}})}}, {}, 11, 0, 0},
      {"a bot", {{"message", message("/stats", {{"from", {{"id", 42}, {"is_bot", true}}}})}}, {}, 11, 0, 0},
      {"is_bot not a boolean", {{"message", message("/stats", {{"from", {{"id", 42}, {"is_bot", 0}}}})}}, {}, 11, 0, 0},
      {"float sender id", {{"message", message("/stats", {{"from", {{"id", 42.0}}}})}}, {}, 11, 0, 0},
      {"text sender id", {{"message", message("/stats", {{"from", {{"id", "42"}}}})}}, {}, 11, 0, 0},
      {"no sender", {{"message", message("/stats", {{"from", nullptr}})}}, {}, 11, 0, 0},
      {"button pressed by another user",
       {{"callback_query", {{"id", "x"}, {"from", stranger}, {"data", "qvr:stop"}, {"message", message("")}}}},
       {},
       11,
       0,
       0},
      {"older than the worker", {{"message", message("/stats", {{"date", kCreatedAt - 2.5}})}}, {}, 11, 0, 0},
      {"two seconds older",
       {{"message", message("/stats", {{"date", kCreatedAt - 2}})}},
       {"command stats #10"},
       11,
       0,
       0},
      {"no date", {{"message", message("/stats", {{"date", "today"}})}}, {}, 11, 0, 0},
      {"message not an object", {{"message", "text"}}, {}, 11, 0, 0},
      {"id below offset", {{"update_id", 4}, {"message", message("/stats")}}, {}, 5, 0, 0},
      {"float update id", {{"update_id", 10.0}, {"message", message("/stats")}}, {}, 5, 0, 0},
      {"boolean update id", {{"update_id", true}, {"message", message("/stats")}}, {}, 5, 0, 0},
  };
  for (const auto& c : cases) {
    api = std::make_shared<telegram_test::ScriptedBotApi>();
    api->otherwise("answerCallbackQuery", [](const Json&, core::Event*) { return Json(true); });
    events.clear();
    auto worker = make();
    worker->handle(Json{{"update_id", 4}});  // offset 5
    Json update = c.update;
    if (!update.contains("update_id")) update["update_id"] = 10;
    worker->handle(update);
    EXPECT_EQ(events.texts(), c.events) << c.name;
    EXPECT_EQ(worker->offset(), c.offset) << c.name;
    EXPECT_EQ(worker->queued(), c.menus) << c.name;
    const auto answers = api->calls_of("answerCallbackQuery");
    ASSERT_EQ(answers.size(), c.answers) << c.name;
    if (!answers.empty()) {
      EXPECT_EQ(answers[0].values.dump(), R"({"callback_query_id":"cb-1"})");
    }
  }
}

TEST_F(BotMessagesTest, AFailedButtonAnswerEmitsNoCommand) {
  api->then_error("answerCallbackQuery", "network_error");
  auto worker = make();
  EXPECT_THROW(worker->handle(Json{{"update_id", 3}, {"callback_query", press("qvr:start")}}), telegram::TelegramError);
  EXPECT_TRUE(events.texts().empty());
  EXPECT_EQ(worker->offset(), 4);
}

TEST_F(BotMessagesTest, SendLoopDropsRefusedTextsAndRequeuesOthersBehindNewerOnes) {
  auto worker = make(telegram_test::valid_settings("uk"));
  api->then_error("sendMessage", "http_403");                        // "a": refused, lost
  api->then("sendMessage", [&](const Json&, core::Event*) -> Json {  // "b": back to the tail, behind "d"
    worker->enqueue("d");
    throw telegram::TelegramError("http_429", 12);
  });
  api->then_result("sendMessage", Json(true));               // "c"
  api->then_result("sendMessage", Json(true));               // "d"
  api->then("sendMessage", [&](const Json&, core::Event*) {  // "b" again
    worker->stop();
    return Json(true);
  });
  for (const char* text : {"a", "b", "c"}) ASSERT_TRUE(worker->enqueue(text));
  worker->send_loop();

  Strings sent;
  for (const auto& call : api->calls_of("sendMessage")) sent.push_back(call.values["text"]);
  EXPECT_EQ(sent, (Strings{"a", "b", "c", "d", "b"}));
  EXPECT_EQ(waits.waits(), std::vector<double>{12});  // nothing waited after the 403
  EXPECT_EQ(events.texts(), Strings{"need_start@"});
  EXPECT_TRUE(worker->owner_ready());  // set again by the later successful sends
  EXPECT_FALSE(worker->enqueue("after stop"));
}

TEST_F(BotMessagesTest, BackOffOfTheSendThreadDoublesUpToFifteenSeconds) {
  auto worker = make();
  for (int i = 0; i < 6; ++i) api->then_error("sendMessage", "network_error");
  api->then("sendMessage", [&](const Json&, core::Event*) {
    worker->stop();
    return Json(true);
  });
  worker->enqueue("x");
  worker->send_loop();
  EXPECT_EQ(waits.waits(), (std::vector<double>{0.5, 1, 2, 4, 8, 15}));
}

TEST_F(BotMessagesTest, MessagesCarryTheKeyboardAndAreCutToFourThousandCodePoints) {
  auto worker = make(telegram_test::valid_settings("ru"));
  api->then("sendMessage", [&](const Json&, core::Event*) {
    worker->stop();
    return Json(true);
  });
  std::string long_text;
  for (int i = 0; i < 5000; ++i) long_text += "ж";
  worker->enqueue(long_text);
  worker->send_loop();

  const Json values = api->calls_of("sendMessage").at(0).values;
  EXPECT_EQ(values["chat_id"], 42);
  EXPECT_EQ(core::cp_length(values["text"].get<std::string>()), 4000u);
  EXPECT_EQ(
      values["reply_markup"].dump(),
      R"({"inline_keyboard":[[{"text":"🎣 Улов","callback_data":"qvr:stats"},)"
      R"({"text":"🏆 Топ улова","callback_data":"qvr:top"}],[{"text":"▶ Включить","callback_data":"qvr:start"},)"
      R"({"text":"⏹ Выключить","callback_data":"qvr:stop"}],[{"text":"📡 Состояние","callback_data":"qvr:status"}]]})");

  // A language change reaches the next keyboard.
  worker->replace_settings(telegram::validate(telegram_test::valid_settings("uk")));
  EXPECT_EQ(worker->keyboard()["inline_keyboard"][0][1]["text"], "🏆 Топ улову");
}

TEST_F(BotMessagesTest, NoticesAreThrottledPerKindAndTextAndObeyTheirSwitch) {
  Json settings = telegram_test::valid_settings();
  settings["alerts"] = {{"stuck", false}};
  auto worker = make(settings);
  EXPECT_FALSE(worker->notify("stuck", "x"));
  EXPECT_FALSE(worker->notify("no_such_kind", "x"));

  EXPECT_TRUE(worker->notify("bag_full", "full"));
  clock.advance(29.99);
  EXPECT_FALSE(worker->notify("bag_full", "full"));
  EXPECT_TRUE(worker->notify("bag_full", "other text"));
  EXPECT_TRUE(worker->notify("fish_loss", "full"));
  clock.advance(0.01);
  EXPECT_TRUE(worker->notify("bag_full", "full"));
  EXPECT_EQ(worker->queued(), 4u);
}

TEST_F(BotMessagesTest, ANoticeRefusedByAFullOutboxStillHoldsTheSameNoticeBack) {
  auto worker = make();
  for (std::size_t i = 0; i < telegram::BotWorker::kOutboxCapacity; ++i) ASSERT_TRUE(worker->enqueue("t"));
  EXPECT_FALSE(worker->enqueue("one too many"));
  EXPECT_FALSE(worker->notify("stuck", "stuck!"));
  api->then("sendMessage", [&](const Json&, core::Event*) {
    // One text left the outbox: there is room again, yet the same notice stays held back.
    EXPECT_FALSE(worker->notify("stuck", "stuck!"));
    EXPECT_TRUE(worker->notify("stuck", "still stuck"));
    worker->stop();
    return Json(true);
  });
  worker->send_loop();
  EXPECT_FALSE(worker->notify("stuck", "new after stop"));
}

}  // namespace
