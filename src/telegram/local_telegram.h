#pragma once
// The GUI's one handle on the user's bot: owns the settings, starts and stops workers (one
// generation each), turns their reports into GUI events and passes notices and answers on.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/json.h"
#include "telegram/bot_client.h"
#include "telegram/bot_runtime.h"

namespace telegram {

class BotApiClient;
class BotWorker;

// Posts a GUI event (a name and its values); callable from any thread.
using GuiEmit = std::function<void(const std::string& name, core::Json values)>;
// Makes the Bot API client of a new worker from the token.
using ApiFactory = std::function<std::shared_ptr<BotApiClient>(const std::string& token)>;

class LocalTelegram final : public BotClient {
 public:
  // Loads the stored settings and starts the bot when they are enabled (never with `preview`).
  // `api_factory` makes each worker's client; without one, https_api_factory() does.
  LocalTelegram(GuiEmit emit, bool preview = false, ApiFactory api_factory = {},
                BotRuntime runtime = BotRuntime::real());
  // Stops every worker and joins all their threads.
  ~LocalTelegram() override;
  LocalTelegram(const LocalTelegram&) = delete;
  LocalTelegram& operator=(const LocalTelegram&) = delete;

  core::Json config() const override { return config_; }
  void configure(const core::Json& value) override;
  void close() override;

  // A new worker of a new generation in place of the current one.
  void start();
  // True when the current worker accepted the notice / the answer.
  bool notify(std::string_view kind, const std::string& text) override;
  bool reply(const std::string& text, std::optional<long long> generation = std::nullopt) override;

  long long generation() const override;
  std::string status() const override;
  std::string username() const override;
  // The current worker (after close: the stopped one), or none.
  std::shared_ptr<BotWorker> worker() const { return worker_; }

 private:
  struct Running {
    std::shared_ptr<BotWorker> worker;
    std::thread thread;
  };

  void forward(long long generation, std::string_view kind, core::Json values);
  void post(const std::string& name, long long generation, core::Json values);
  // Joins the threads of ended workers (every worker when `all`).
  void join_workers(bool all);

  GuiEmit emit_;
  bool preview_;
  ApiFactory api_factory_;
  BotRuntime runtime_;
  core::Json config_;
  std::shared_ptr<BotWorker> worker_;
  std::vector<Running> running_;

  mutable std::mutex lock_;  // generation_, status_, username_
  long long generation_ = 0;
  std::string status_ = "off";
  std::string username_;
};

// The program's client maker: BotAPI over the platform's HTTPS client, at the base address that
// the public configuration's text "telegram_api" names when it starts with "https://", else at
// the service's own.
ApiFactory https_api_factory();

}  // namespace telegram
