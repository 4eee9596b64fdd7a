#pragma once
// The real main window with the real bot client, whose workers talk to a scripted Bot API: each
// client connects as "qf_bot" (after `connect_gate` is set), answers every message and then
// holds every poll until its worker stops (or answers it by `poll`). The worker control is the
// recording fake; the desktop is the fixture's, with no window in front.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/threads.h"
#include "support/window_fixture.h"
#include "telegram/local_telegram.h"
#include "unit/telegram/bot_test_support.h"

namespace telegram_page_test {

class BotWindow {
 public:
  BotWindow() { connect_gate.set(); }
  ~BotWindow() { fixture.window.reset(); }
  BotWindow(const BotWindow&) = delete;
  BotWindow& operator=(const BotWindow&) = delete;

  // Builds the window on the Telegram page.
  gui::OrlimWindow& make_window() {
    gui::WindowServices services;
    services.clock = &fixture.clock;
    services.wall = &fixture.wall;
    services.desktop = &fixture.desktop;
    services.processes = &fixture.processes;
    services.make_worker = [this](gui::EmitFn) {
      auto made = std::make_unique<test_support::FakeWorkerControl>();
      fixture.worker = made.get();
      return made;
    };
    services.make_bot = [this](gui::EmitFn emit) {
      auto made = std::make_unique<telegram::LocalTelegram>(
          [emit](const std::string& name, core::Json values) { emit(name, values); }, false, factory(), runtime);
      bot = made.get();
      return made;
    };
    fixture.window = std::make_unique<gui::OrlimWindow>(std::move(services));
    fixture.window->navigate("telegram");
    return *fixture.window;
  }

  std::size_t clients() {
    std::lock_guard guard(mutex_);
    return apis.size();
  }

  test_support::WindowFixture fixture;
  telegram::LocalTelegram* bot = nullptr;
  core::Event connect_gate;  // getMe answers once it is set (set from the start)
  // The bot's clocks and waits (set before make_window); the real ones unless a test says otherwise.
  telegram::BotRuntime runtime = telegram::BotRuntime::real();
  // Answers every poll after the first.
  telegram_test::ScriptedBotApi::Answer poll = telegram_test::hold_until_aborted;
  std::vector<std::shared_ptr<telegram_test::ScriptedBotApi>> apis;

 private:
  telegram::ApiFactory factory() {
    return [this](const std::string&) {
      auto api = std::make_shared<telegram_test::ScriptedBotApi>();
      api->then("getMe", [this](const core::Json&, core::Event* abort) {
        while (!connect_gate.wait(0.05)) {
          if (abort != nullptr && abort->is_set()) throw telegram::CallAborted();
        }
        return core::Json{{"username", "qf_bot"}};
      });
      api->then_result("getWebhookInfo", core::Json::object());
      api->then_result("getUpdates", core::Json::array());
      api->otherwise("sendMessage", [](const core::Json&, core::Event*) { return core::Json(true); });
      api->otherwise("getUpdates", poll);
      std::lock_guard guard(mutex_);
      apis.push_back(api);
      return api;
    };
  }

  std::mutex mutex_;
};

}  // namespace telegram_page_test
