// Runs the user's bot (the window's LocalTelegram over the platform HTTPS client) against the
// loopback fake Bot API in a private settings folder, and prints every event the window would
// get and every message the bot sent, through a short scripted conversation.
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "core/pyjson.h"
#include "platform/https_client.h"
#include "support/loopback_https/fake_bot_api.h"
#include "telegram/bot_api.h"
#include "telegram/local_telegram.h"
#include "unit/app/settings_test_env.h"

namespace {

using core::Json;
using test_support::FakeBotApi;

const std::string kToken = "123456:ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghi";
constexpr long long kOwner = 42;
constexpr long long kStranger = 777;
constexpr double kPatience = 10.0;

std::mutex print_lock;

void say(const std::string& line) {
  std::lock_guard guard(print_lock);
  std::cout << line << std::endl;
}

class Demo {
 public:
  Demo() {
    fake_.set_username("quorva_demo_bot");
    fake_.set_poll_hold(1.0);
    bot_.emplace([this](const std::string& name, Json values) { on_event(name, std::move(values)); }, false,
                 [this](const std::string& token) {
                   return std::make_shared<telegram::BotAPI>(token, fake_.base_url(), https_, 2.0);
                 });
  }
  ~Demo() {
    bot_.reset();
    say("== methods called: " + std::to_string(fake_.calls().size()));
  }

  // Runs `action`, then prints the messages sent until `expected` more have come.
  void step(const std::string& title, std::size_t expected, const std::function<void()>& action) {
    say("\n== " + title);
    action();
    if (expected > 0 && !fake_.wait_for_sent(shown_ + expected, kPatience)) say("   (no message came)");
    if (expected == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    print_sent();
  }

  void run() {
    step("enable the bot: connect, greet the owner", 1, [&] {
      bot_->configure(
          Json{{"token", kToken}, {"owner_id", std::to_string(kOwner)}, {"enabled", true}, {"language", "en"}});
    });
    step("the owner sends /start: the menu", 1, [&] { fake_.push_message(kOwner, "/start"); });
    step("the owner presses the status button: a command for the window, which answers", 1, [&] {
      fake_.push_button(kOwner, "qvr:status");
      wait_for_command();
    });
    step("a stranger sends /status: ignored", 0, [&] { fake_.push_message(kStranger, "/status"); });
    step("the service answers a poll 429 (retry after 2 s): retrying, then back", 1,
         [&] { fake_.fail_next("getUpdates", FakeBotApi::Fault::error(429, "Too Many Requests: retry after 2", 2)); });
    step("the connection drops in the middle of a poll's answer: retrying, then back", 1,
         [&] { fake_.fail_next("getUpdates", FakeBotApi::Fault::dropped_after(5)); });
    step("switch the bot off", 0, [&] { bot_->close(); });
  }

 private:
  void on_event(const std::string& name, Json values) {
    say("   event " + name + " " + core::dumps(values, {.ensure_ascii = false}));
    if (name != "telegram_command") return;
    std::lock_guard guard(lock_);
    command_ = std::move(values);
  }

  // Answers the window's way: the status text to the generation that asked.
  void wait_for_command() {
    std::optional<Json> command;
    for (int i = 0; i < 500 && !command; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::lock_guard guard(lock_);
      command = std::exchange(command_, std::nullopt);
    }
    if (!command) return say("   (no command came)");
    bot_->reply("Status: fishing, 12 fish so far", command->at("generation").get<long long>());
  }

  void print_sent() {
    const auto sent = fake_.sent();
    for (; shown_ < sent.size(); ++shown_) {
      const auto& message = sent[shown_];
      std::string line = "   bot -> " + core::dumps(message.chat_id) + ": " + message.text;
      if (!message.reply_markup.is_null())
        line += "\n      buttons " + core::dumps(message.reply_markup, {.ensure_ascii = false});
      say(line);
    }
  }

  qf_test::SettingsEnv env_;
  FakeBotApi fake_{kToken};
  std::shared_ptr<platform::HttpsClient> https_ =
      platform::make_https_client(test_support::test_certificates().write_ca_file(env_.root()));
  std::optional<telegram::LocalTelegram> bot_;
  std::mutex lock_;
  std::optional<Json> command_;
  std::size_t shown_ = 0;
};

}  // namespace

int main() {
  try {
    Demo demo;
    demo.run();
  } catch (const std::exception& e) {
    std::cerr << "qf-telegram-demo: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
