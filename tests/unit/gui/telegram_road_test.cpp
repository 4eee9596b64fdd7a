// The whole road of the user's bot: worker events through the window's own dispatch become notices
// of the real bot client, which sends them to a scripted Bot API; the owner's updates scripted into
// that API come back to the window as commands and go out as answers.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include "telegram/settings_store.h"
#include "telegram/telegram_error.h"
#include "telegram_bot_window.h"

namespace gui {
namespace {

using core::Json;
using telegram_test::ScriptedBotApi;

const std::string kGreeting = "QUORVA FISH підключено до цього ПК. Керування доступне лише власнику.";
const std::string kFishLoss = "🐟 Риба зірвалася: гра показала повідомлення про схід або обрив волосіні.";
// The notice, the line's label and the profile's line, and the reason.
const std::string kLineMissing = std::string("🧰 Перевір снасті: вудка не зібрана.\n") +
                                 "Волосінь: Волосінь «Шнурок»\n" + "У списку немає доступних предметів.";
const std::string kUnknown = "❔ Сталася невідома помилка. Перевір додаток і журнал.";
constexpr double kOwnerMessageDate = 1.7e9;  // the fixture's wall clock

// The owner's updates, handed out one poll at a time; a poll without one waits until the bot's
// worker stops.
class UpdateFeed {
 public:
  void push(Json update) {
    {
      std::lock_guard lock(lock_);
      updates_.push_back(std::move(update));
    }
    changed_.notify_all();
  }
  Json next(core::Event* abort) {
    std::unique_lock lock(lock_);
    while (updates_.empty()) {
      if (abort != nullptr && abort->is_set()) throw telegram::CallAborted();
      changed_.wait_for(lock, std::chrono::milliseconds(20));
    }
    Json out = Json::array({updates_.front()});
    updates_.pop_front();
    return out;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Json> updates_;
};

Json owner_message(long long update_id, const std::string& text) {
  return Json{{"update_id", update_id},
              {"message",
               {{"message_id", update_id},
                {"date", static_cast<long long>(kOwnerMessageDate)},
                {"chat", {{"id", 42}, {"type", "private"}}},
                {"from", {{"id", 42}, {"is_bot", false}}},
                {"text", text}}}};
}

Json owner_button(long long update_id, const std::string& data) {
  return Json{{"update_id", update_id},
              {"callback_query",
               {{"id", "cb" + std::to_string(update_id)},
                {"from", {{"id", 42}, {"is_bot", false}}},
                {"data", data},
                {"message", {{"message_id", 1}, {"chat", {{"id", 42}, {"type", "private"}}}}}}}};
}

Json worker_line(const Json& message) { return Json{{"message", message}}; }

class TelegramRoadTest : public ::testing::Test {
 protected:
  TelegramRoadTest() {
    world.runtime.clock = &world.fixture.clock;
    world.runtime.wall_clock = &world.fixture.wall;
    world.poll = [this](const Json&, core::Event* abort) { return feed.next(abort); };
  }

  // A connected bot of owner 42 (Ukrainian) with every alert on except `off`.
  OrlimWindow& connected_window(const std::vector<std::string>& off = {}) {
    Json settings = telegram_test::valid_settings("uk");
    Json alerts = Json::object();
    for (const std::string& kind : off) alerts[kind] = false;
    settings["alerts"] = alerts;
    telegram::save_settings(settings);
    OrlimWindow& window = world.make_window();
    EXPECT_EQ(world.clients(), 1u);
    api = world.apis.at(0);
    api->otherwise("answerCallbackQuery", [](const Json&, core::Event*) { return Json(true); });
    EXPECT_TRUE(api->wait_for([this](const auto&) { return world.bot->status() == "connected"; }));
    EXPECT_TRUE(wait_for_messages(1));
    EXPECT_EQ(texts(), std::vector<std::string>{kGreeting});
    return window;
  }

  std::vector<ScriptedBotApi::Call> messages() const { return api->calls_of("sendMessage"); }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& call : messages()) out.push_back(call.values.at("text").get<std::string>());
    return out;
  }
  // Waits until the bot has sent `count` messages (the greeting included); the API is answered from the bot's threads.
  bool wait_for_messages(std::size_t count) {
    return api->wait_for([count](const std::vector<ScriptedBotApi::Call>& calls) {
      std::size_t sent = 0;
      for (const auto& call : calls) sent += call.method == "sendMessage" ? 1 : 0;
      return sent >= count;
    });
  }
  // Runs the GUI thread's events until the bot has sent `count` messages: the owner's commands come
  // to the window as queued events.
  bool pump_until_messages(std::size_t count) {
    QDeadlineTimer deadline(10000);
    while (messages().size() < count) {
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
  }

  telegram_page_test::BotWindow world;
  UpdateFeed feed;
  std::shared_ptr<ScriptedBotApi> api;
};

TEST_F(TelegramRoadTest, WorkerEventsReachTheOwnerOnlyForSwitchedOnKindsAndOncePerHalfMinute) {
  OrlimWindow& window = connected_window({"fishing_error"});
  const Json lost = worker_line(Json{{"event", "fish_loss"}});
  const Json unrequested_exit{{"code", 1}, {"requested", false}};

  window.emit("worker_event", worker_line(Json{{"event", "error"}}));  // its alert is off
  window.emit("worker_event", lost);
  window.emit("worker_event", lost);  // the same notice again at once
  window.emit("worker_event",
              worker_line(Json{{"event", "equipment_error"}, {"part", "line"}, {"reason", "no_stock"}}));
  window.emit("worker_exit", unrequested_exit);
  window.emit("worker_exit", Json{{"code", 0}, {"requested", false}});  // a clean exit tells nobody
  ASSERT_TRUE(wait_for_messages(4));

  world.fixture.clock.advance(29.5);
  window.emit("worker_event", lost);
  window.emit("worker_exit", unrequested_exit);
  world.fixture.clock.advance(0.5);
  window.emit("worker_event", lost);
  ASSERT_TRUE(wait_for_messages(5));

  // One send thread sends in order: anything held back would have come before the last notice.
  const std::vector<std::string> sent = texts();
  EXPECT_EQ(sent, (std::vector<std::string>{kGreeting, kFishLoss, kLineMissing, kUnknown, kFishLoss}));
  for (const auto& call : messages()) {
    EXPECT_EQ(call.values.at("chat_id"), 42);
    std::set<std::string> buttons;
    for (const Json& row : call.values.at("reply_markup").at("inline_keyboard")) {
      for (const Json& button : row) buttons.insert(button.at("callback_data").get<std::string>());
    }
    EXPECT_EQ(buttons, (std::set<std::string>{"qvr:stats", "qvr:top", "qvr:start", "qvr:stop", "qvr:status"}));
  }
}

TEST_F(TelegramRoadTest, TheOwnersCommandsAndButtonsAreAnsweredThroughTheWindow) {
  OrlimWindow& window = connected_window();
  window.emit("worker_exit", Json{{"code", 1}, {"requested", false}});
  ASSERT_TRUE(wait_for_messages(2));  // the unknown-error notice

  feed.push(owner_message(10, "/stats"));
  ASSERT_TRUE(pump_until_messages(3));
  feed.push(owner_button(11, "qvr:status"));
  ASSERT_TRUE(pump_until_messages(4));
  feed.push(owner_message(12, "/on"));
  ASSERT_TRUE(pump_until_messages(5));

  const std::vector<std::string> sent = texts();
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent.at(1), kUnknown);
  EXPECT_EQ(sent.at(2), "🎣 Спіймано за сесію: 0\nЗагалом: 0\nВідпущено: 0");
  EXPECT_EQ(sent.at(3), "📡 Стан: ПАУЗА");
  EXPECT_EQ(sent.at(4), "Відкрий активне вікно NG MP та повтори команду.");
  for (const auto& call : messages()) EXPECT_TRUE(call.values.contains("reply_markup"));
  const auto answered = api->calls_of("answerCallbackQuery");
  ASSERT_EQ(answered.size(), 1u);
  EXPECT_EQ(answered[0].values.at("callback_query_id"), "cb11");
  EXPECT_FALSE(window.want_running);
  EXPECT_FALSE(world.fixture.worker->running());
}

}  // namespace
}  // namespace gui
