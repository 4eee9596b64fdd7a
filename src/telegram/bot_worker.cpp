// The worker's data, its connection and its polling thread.
#include "telegram/bot_worker.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "core/clock.h"
#include "core/json.h"
#include "core/log.h"
#include "telegram/bot_api.h"
#include "telegram/telegram_error.h"

namespace telegram {
namespace {

constexpr double kFirstDelay = 1.0;
constexpr double kLongestDelay = 15.0;
constexpr double kPreviousSlice = 0.1;
constexpr double kSendThreadGrace = 2.0;
constexpr int kPollLimit = 100;
constexpr int kPollTimeout = 5;

bool retried_while_connecting(const std::string& code) {
  return code == "network_error" || code == "http_408" || code == "http_429" || code == "http_500" ||
         code == "http_502" || code == "http_503" || code == "http_504";
}

// A user name of 5 to 32 ASCII letters, digits and underscores, or "".
std::string username_of(const core::Json& me) {
  const std::string name = core::json_str(me, "username");
  const bool well_formed =
      name.size() >= 5 && name.size() <= 32 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
      });
  return well_formed ? name : std::string();
}

// The list of updates of a getUpdates result (null counts as none).
const core::Json& update_list(const core::Json& result) {
  static const core::Json kNone = core::Json::array();
  if (result.is_null()) return kNone;
  if (!result.is_array()) throw BadAnswerError("getUpdates did not answer a list");
  return result;
}

std::string final_status(const std::string& code) {
  if (code == "http_401") return "bad_token";
  if (code == "http_409") return "poll_conflict";
  return code;
}

}  // namespace

BotWorker::BotWorker(const core::Json& value, WorkerEmit emit, std::shared_ptr<BotApiClient> api,
                     std::shared_ptr<BotWorker> previous, BotRuntime runtime)
    : settings_(std::make_shared<const TelegramSettings>(validate(value))),
      emit_(std::move(emit)),
      api_(std::move(api)),
      previous_(std::move(previous)),
      runtime_(std::move(runtime)),
      started_at_(runtime_.wall_clock->epoch_seconds()) {
  if (!api_) throw std::invalid_argument("a bot worker needs a Bot API client");
}

void BotWorker::stop() {
  stop_.set();
  // An empty text wakes a send thread waiting for the outbox; nothing is sent after a stop.
  outbox_.try_push(std::string());
}

BotWorker::~BotWorker() {
  stop();
  join_send_thread();
}

// Never on the send thread itself: that thread holds no reference to its worker (it keeps `this`
// only), so neither this call nor the destructor, which runs where the last reference goes, can
// come from it.
void BotWorker::join_send_thread() {
  if (send_thread_.joinable()) send_thread_.join();
}

std::shared_ptr<const TelegramSettings> BotWorker::settings() const {
  std::lock_guard lock(settings_lock_);
  return settings_;
}

void BotWorker::replace_settings(const TelegramSettings& value) {
  auto fresh = std::make_shared<const TelegramSettings>(value);
  std::lock_guard lock(settings_lock_);
  settings_ = std::move(fresh);
}

core::Json BotWorker::call(std::string_view method, const core::Json& values) {
  return api_->call(method, values, &stop_);
}

void BotWorker::emit_status(std::string_view status, bool with_username) {
  core::Json values = core::Json::object();
  values["status"] = status;
  if (with_username) values["username"] = username_;
  emit_("status", std::move(values));
}

core::Json BotWorker::poll(long long offset, int limit, int timeout) {
  core::Json values = core::Json::object();
  values["offset"] = offset;
  values["limit"] = limit;
  values["timeout"] = timeout;
  values["allowed_updates"] = core::Json::array({"message", "callback_query"});
  return call("getUpdates", values);
}

bool BotWorker::connect() {
  double delay = kFirstDelay;
  while (!stop_.is_set()) {
    try {
      emit_status("connecting");
      const core::Json me = call("getMe", core::Json::object());
      const core::Json hook = call("getWebhookInfo", core::Json::object());
      if (const core::Json* url = core::json_find(hook, "url"); url != nullptr && core::json_truthy(*url)) {
        throw TelegramError("webhook_conflict");
      }
      username_ = username_of(me);
      sync();
      return true;
    } catch (const TelegramError& error) {
      if (!retried_while_connecting(error.code())) throw;
      emit_status("retrying");
      if (runtime_.wait(stop_, std::max(delay, static_cast<double>(error.retry_after())))) return false;
      delay = std::min(delay * 2, kLongestDelay);
    }
  }
  return false;
}

void BotWorker::sync() {
  const core::Json result = poll(-1, 1, 0);
  const core::Json& updates = update_list(result);
  if (updates.empty()) return;
  long long newest = std::numeric_limits<long long>::min();
  for (const core::Json& update : updates) {
    const core::Json* id = core::json_find(update, "update_id");
    if (id == nullptr || !id->is_number_integer() || id->is_number_unsigned() ||
        id->get<long long>() == std::numeric_limits<long long>::max()) {
      throw BadAnswerError("an update without a usable update_id");
    }
    newest = std::max(newest, id->get<long long>());
  }
  offset_ = newest + 1;
}

bool BotWorker::wait_for_previous() {
  if (previous_) {
    // Whatever happens to the own stop meanwhile, nothing is done before the predecessor ended.
    while (!runtime_.wait(previous_->done_, kPreviousSlice)) {}
    previous_.reset();
  }
  return !stop_.is_set();
}

void BotWorker::poll_until_stopped() {
  bool resync = false;
  double delay = kFirstDelay;
  send_thread_ = std::thread([this] {
    try {
      send_loop();
    } catch (...) {
      core::Logger::root().exception("Telegram send thread ended by a failure");
    }
    send_ended_.set();
  });
  while (!stop_.is_set()) {
    try {
      if (resync) {
        sync();
        enqueue(std::string(words().again));
        resync = false;
      }
      const core::Json result = poll(offset_, kPollLimit, kPollTimeout);
      const core::Json& updates = update_list(result);
      if (stop_.is_set()) break;
      emit_status(owner_ready_.load() ? "connected" : "need_start", true);
      for (const core::Json& update : updates) {
        if (stop_.is_set()) break;
        handle(update);
      }
      delay = kFirstDelay;
    } catch (const TelegramError& error) {
      if (error.code() == "http_401" || error.code() == "http_409") throw;
      emit_status("retrying");
      resync = true;
      if (runtime_.wait(stop_, std::max(delay, static_cast<double>(error.retry_after())))) break;
      delay = std::min(delay * 2, kLongestDelay);
    }
  }
}

void BotWorker::run() {
  std::string end_status;
  try {
    if (wait_for_previous() && connect()) {
      emit_status("connected", true);
      try {
        send(std::string(words().hello));
      } catch (const TelegramError&) {
        emit_status("need_start", true);
      }
      poll_until_stopped();
    }
  } catch (const CallAborted&) {
    // A call cut short by `stop`: the worker is ending anyway, without a status.
  } catch (const TelegramError& error) {
    end_status = final_status(error.code());
  } catch (...) {
    core::Logger::root().exception("Telegram bot worker ended by a failure");
    end_status = "service_error";
  }
  if (!end_status.empty()) {
    try {
      emit_status(end_status);
    } catch (...) {
      core::Logger::root().exception("Telegram bot status could not be reported");
    }
  }
  final_steps();
}

void BotWorker::final_steps() {
  stop();
  if (send_thread_.joinable()) runtime_.wait(send_ended_, kSendThreadGrace);
  done_.set();
}

}  // namespace telegram
