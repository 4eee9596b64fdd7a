#pragma once
// One connection of the user's bot: the polling thread's body (`run`: wait for the predecessor,
// connect, greet, long-poll) and the message side (owner check, commands, menu, notices, the
// outbox and the send thread). Made by LocalTelegram for each start; never restarted.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "core/json_fwd.h"
#include "core/threads.h"
#include "telegram/bot_runtime.h"
#include "telegram/bot_texts.h"
#include "telegram/settings_store.h"

namespace telegram {

class BotApiClient;

// A worker's report: the kind ("status" or "command") and its named values.
using WorkerEmit = std::function<void(std::string_view kind, core::Json values)>;

class BotWorker {
 public:
  static constexpr std::size_t kOutboxCapacity = 128;
  static constexpr std::size_t kTextLimit = 4000;  // code points
  static constexpr double kNoticeWindow = 30.0;    // seconds

  // `value` is validated (TelegramError "token_format"/"id_format" when it fails). Starts no
  // thread and makes no call. `previous`: the worker this one replaces; no call is made before
  // its `done` is set.
  BotWorker(const core::Json& value, WorkerEmit emit, std::shared_ptr<BotApiClient> api,
            std::shared_ptr<BotWorker> previous, BotRuntime runtime);
  ~BotWorker();
  BotWorker(const BotWorker&) = delete;
  BotWorker& operator=(const BotWorker&) = delete;

  // The polling thread's body; never throws. Ends with `stop` and `done` set.
  void run();
  // Asks the worker to end; also cancels a Bot API call under way and wakes the send thread.
  void stop();
  bool stop_requested() const { return stop_.is_set(); }
  bool finished() const { return done_.is_set(); }
  // Joins the send thread once `run` has ended; called by the owner, never by a worker thread.
  void join_send_thread();

  // The current settings (replaced whole by the owner while the worker runs).
  std::shared_ptr<const TelegramSettings> settings() const;
  void replace_settings(const TelegramSettings& value);

  // Connection: true once connected; false when `stop` came first. Throws the TelegramErrors it
  // does not retry.
  bool connect();
  // Moves `offset` past every pending update.
  void sync();

  // Message side.
  const BotWords& words() const;
  core::Json keyboard() const;
  void send(const std::string& text);
  bool enqueue(const std::string& text);
  bool notify(std::string_view kind, const std::string& text);
  void handle(const core::Json& update);
  void send_loop();

  long long offset() const { return offset_; }
  const std::string& username() const { return username_; }
  bool owner_ready() const { return owner_ready_.load(); }
  double started_at() const { return started_at_; }
  std::size_t queued() const { return outbox_.size(); }

 private:
  core::Json call(std::string_view method, const core::Json& values);
  bool wait_for_previous();
  void poll_until_stopped();
  core::Json poll(long long offset, int limit, int timeout);
  void emit_status(std::string_view status, bool with_username = false);
  void final_steps();

  std::shared_ptr<const TelegramSettings> settings_;
  mutable std::mutex settings_lock_;
  WorkerEmit emit_;
  std::shared_ptr<BotApiClient> api_;
  std::shared_ptr<BotWorker> previous_;
  BotRuntime runtime_;
  core::Event stop_;
  core::Event done_;
  core::BlockingQueue<std::string> outbox_{kOutboxCapacity};
  long long offset_ = 0;
  double started_at_;
  std::map<std::pair<std::string, std::string>, double> last_notices_;
  std::mutex notices_lock_;
  std::string username_;
  std::atomic<bool> owner_ready_{false};
  std::thread send_thread_;
  core::Event send_ended_;
};

}  // namespace telegram
