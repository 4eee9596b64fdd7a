#pragma once
// A command window over plain fields and a recording bot, for the commands and notices tests.
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "support/fake_bot_client.h"
#include "telegram/command_window.h"

namespace telegram_test {

class FakeCommandWindow final : public telegram::CommandWindow {
 public:
  FakeCommandWindow() : owner(core::Json{{"enabled", true}}) {}

  std::string language() const override { return lang; }
  bool is_closing() const override { return closing; }
  std::string update_stage() const override { return update_state; }
  std::string run_state() const override { return state; }
  void set_run_state(const std::string& next) override { state = next; }
  void set_want_running(bool wanted) override { want_running = wanted; }
  bool worker_running() const override { return running; }
  void stop_worker(const std::string& source) override { calls.push_back("stop:" + source); }
  core::Json counters(bool total) const override { return total ? total_counts : session_counts; }
  core::Json trophy_list() const override { return trophies; }
  void count_fishing_time(bool counting) override { calls.push_back(counting ? "count:on" : "count:off"); }
  void request_start() override {
    calls.push_back("start");
    running = start_succeeds;
  }
  std::string word(std::string_view key) const override {
    if (key == "active") return lang == "ru" ? "НА РЫБАЛКЕ" : "НА РИБОЛОВЛІ";
    return std::string(key);
  }
  std::string item_name(const std::string& part) const override { return part == "reel" ? "Котушка «Голяк»" : ""; }
  telegram::BotClient* bot() const override { return &owner; }

  std::string lang = "uk";
  bool closing = false;
  std::string update_state = "idle";
  std::string state = "ready";
  std::optional<bool> want_running;
  bool running = false;
  bool start_succeeds = true;
  core::Json session_counts = core::Json::object();
  core::Json total_counts = core::Json::object();
  core::Json trophies = core::Json::array();
  std::vector<std::string> calls;
  mutable test_support::FakeBotClient owner;
};

}  // namespace telegram_test
