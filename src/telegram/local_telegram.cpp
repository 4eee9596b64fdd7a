#include "telegram/local_telegram.h"

#include <mutex>

#include "core/crypto.h"
#include "core/json.h"
#include "telegram/bot_worker.h"
#include "telegram/settings_store.h"
#include "telegram/telegram_error.h"

namespace telegram {
LocalTelegram::LocalTelegram(GuiEmit emit, bool preview, ApiFactory api_factory, BotRuntime runtime)
    : emit_(std::move(emit)),
      preview_(preview),
      api_factory_(api_factory ? std::move(api_factory) : https_api_factory()),
      runtime_(std::move(runtime)) {
  config_ = load_settings();
  if (core::json_is_true(config_, "enabled") && !preview_) start();
}

LocalTelegram::~LocalTelegram() {
  for (Running& running : running_) running.worker->stop();
  join_workers(true);
}

void LocalTelegram::join_workers(bool all) {
  std::erase_if(running_, [&](Running& running) {
    if (!all && !running.worker->finished()) return false;
    if (running.thread.joinable()) running.thread.join();
    running.worker->join_send_thread();
    return true;
  });
}

long long LocalTelegram::generation() const {
  std::lock_guard lock(lock_);
  return generation_;
}

std::string LocalTelegram::status() const {
  std::lock_guard lock(lock_);
  return status_;
}

std::string LocalTelegram::username() const {
  std::lock_guard lock(lock_);
  return username_;
}

void LocalTelegram::post(const std::string& name, long long generation, core::Json values) {
  core::Json event = core::Json::object();
  event["generation"] = generation;
  for (auto& [key, value] : values.items()) event[key] = std::move(value);
  emit_(name, std::move(event));
}

void LocalTelegram::forward(long long generation, std::string_view kind, core::Json values) {
  {
    std::lock_guard lock(lock_);
    if (generation != generation_) return;
    if (kind == "status") {
      status_ = core::json_str(values, "status");
      if (const core::Json* name = core::json_find(values, "username"); name != nullptr && name->is_string()) {
        username_ = name->get<std::string>();
      }
    }
  }
  post("telegram_" + std::string(kind), generation, std::move(values));
}

void LocalTelegram::configure(const core::Json& value) {
  const bool check = core::json_truthy_or(value, "enabled", false) || core::json_truthy_or(value, "token", false) ||
                     core::json_truthy_or(value, "owner_id", false);
  core::Json normal = check ? validate(value) : settings(value);
  const bool changed =
      !core::crypto::constant_time_equal(core::json_str(normal, "token"), core::json_str(config_, "token")) ||
      core::json_str(normal, "owner_id") != core::json_str(config_, "owner_id");
  save_settings(normal);
  config_ = std::move(normal);
  if (!core::json_is_true(config_, "enabled")) {
    close();
  } else if (changed || !worker_ || worker_->stop_requested() || worker_->finished()) {
    start();
  } else {
    worker_->replace_settings(config_);
  }
}

void LocalTelegram::start() {
  join_workers(false);
  std::shared_ptr<BotWorker> previous = worker_;
  if (previous) previous->stop();
  long long generation;
  {
    std::lock_guard lock(lock_);
    generation = ++generation_;
    status_ = "connecting";
  }
  if (preview_) return;
  WorkerEmit forward_fn = [this, generation](std::string_view kind, core::Json values) {
    forward(generation, kind, std::move(values));
  };
  std::shared_ptr<BotWorker> worker;
  try {
    const TelegramSettings checked = validate(config_);
    worker = std::make_shared<BotWorker>(checked, forward_fn, api_factory_(core::json_str(checked, "token")), previous,
                                         runtime_);
  } catch (const TelegramError& error) {
    worker_.reset();
    core::Json values = core::Json::object();
    values["status"] = error.code();
    forward_fn("status", std::move(values));
    return;
  }
  worker_ = worker;
  running_.push_back(Running{worker, std::thread([worker] { worker->run(); })});
}

bool LocalTelegram::notify(std::string_view kind, const std::string& text) {
  return core::json_is_true(config_, "enabled") && worker_ && worker_->notify(kind, text);
}

bool LocalTelegram::reply(const std::string& text, std::optional<long long> generation) {
  if (generation && *generation != this->generation()) return false;
  return core::json_is_true(config_, "enabled") && worker_ && worker_->enqueue(text);
}

void LocalTelegram::close() {
  join_workers(false);
  long long generation;
  {
    std::lock_guard lock(lock_);
    generation = ++generation_;
    status_ = "off";
  }
  if (worker_) worker_->stop();
  core::Json values = core::Json::object();
  values["status"] = "off";
  post("telegram_status", generation, std::move(values));
}

}  // namespace telegram
