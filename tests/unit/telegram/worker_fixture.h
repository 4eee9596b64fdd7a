#pragma once
// A bot worker over a scripted Bot API, fake clocks and recorded waits.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "bot_test_support.h"
#include "core/clock.h"
#include "telegram/bot_worker.h"

namespace telegram_test {

class WorkerFixture : public ::testing::Test {
 protected:
  static constexpr double kCreatedAt = 1'700'000'000.0;

  WorkerFixture() {
    api->otherwise("sendMessage", [](const Json&, core::Event*) { return Json{{"message_id", 1}}; });
  }

  std::shared_ptr<telegram::BotWorker> make(const Json& settings = valid_settings(),
                                            std::shared_ptr<telegram::BotWorker> previous = nullptr) {
    return std::make_shared<telegram::BotWorker>(
        settings, [this](std::string_view kind, Json values) { events.add_worker_event(kind, values); }, api,
        std::move(previous), telegram::BotRuntime{&clock, &wall, waits.fn()});
  }

  // getMe answers `username`, no webhook, nothing pending.
  void script_connection(const std::string& username = "qf_bot") {
    api->then_result("getMe", Json{{"id", 7}, {"is_bot", true}, {"username", username}});
    api->then_result("getWebhookInfo", Json{{"url", ""}});
    api->then_result("getUpdates", Json::array());
  }

  // Once the scripted polls are used up, the next poll stops the worker and ends as a stop would.
  void stop_at_next_poll(telegram::BotWorker& worker) {
    api->otherwise("getUpdates", [&worker](const Json&, core::Event*) -> Json {
      worker.stop();
      throw telegram::CallAborted();
    });
  }

  void run(telegram::BotWorker& worker) {
    worker.run();
    worker.join_send_thread();
  }

  std::shared_ptr<ScriptedBotApi> api = std::make_shared<ScriptedBotApi>();
  core::FakeClock clock;
  core::FakeWallClock wall{kCreatedAt};
  RecordingWait waits;
  EventLog events;
};

}  // namespace telegram_test
