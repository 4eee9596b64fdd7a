#pragma once
// Doubles for the bot tests: a Bot API client answering from per-method scripts, a wait function
// that records every timed wait, and a recorder of a worker's or owner's events.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/threads.h"
#include "telegram/bot_api.h"
#include "telegram/bot_runtime.h"
#include "telegram/telegram_error.h"

namespace telegram_test {

using core::Json;

inline const std::string kToken = "123456:ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghi";

// Settings that pass validation: owner 42, the language given.
inline Json valid_settings(const std::string& language = "ru") {
  return Json{{"token", kToken}, {"owner_id", "42"}, {"enabled", true}, {"language", language}};
}

class ScriptedBotApi final : public telegram::BotApiClient {
 public:
  // Gets the call's values and its abort event; returns the result or throws.
  using Answer = std::function<Json(const Json& values, core::Event* abort)>;
  struct Call {
    std::string method;
    Json values;
  };

  Json call(std::string_view method, const Json& values, core::Event* abort) override {
    if (on_call) on_call(std::string(method));
    Answer answer;
    {
      std::lock_guard lock(lock_);
      calls_.push_back({std::string(method), values});
      called_.notify_all();
      auto& script = scripts_[std::string(method)];
      if (!script.empty()) {
        answer = std::move(script.front());
        script.pop_front();
      } else if (auto found = fallbacks_.find(std::string(method)); found != fallbacks_.end()) {
        answer = found->second;
      }
    }
    if (abort != nullptr && abort->is_set()) throw telegram::CallAborted();
    if (!answer) throw std::logic_error("no scripted answer for " + std::string(method));
    return answer(values, abort);
  }

  void then(const std::string& method, Answer answer) {
    std::lock_guard lock(lock_);
    scripts_[method].push_back(std::move(answer));
  }
  void then_result(const std::string& method, Json result) {
    then(method, [result](const Json&, core::Event*) { return result; });
  }
  void then_error(const std::string& method, const std::string& code, int retry_after = 0) {
    then(method, [=](const Json&, core::Event*) -> Json { throw telegram::TelegramError(code, retry_after); });
  }
  // Answers a method once its script is used up.
  void otherwise(const std::string& method, Answer answer) {
    std::lock_guard lock(lock_);
    fallbacks_[method] = std::move(answer);
  }

  // Told of every call before it is answered (set before the client is used).
  std::function<void(const std::string& method)> on_call;

  std::vector<Call> calls() const {
    std::lock_guard lock(lock_);
    return calls_;
  }
  // Waits (at most 10 s) until the calls so far satisfy `done`.
  bool wait_for(const std::function<bool(const std::vector<Call>&)>& done) {
    std::unique_lock lock(lock_);
    return called_.wait_for(lock, std::chrono::seconds(10), [&] { return done(calls_); });
  }
  std::vector<Call> calls_of(const std::string& method) const {
    std::vector<Call> out;
    for (auto& c : calls())
      if (c.method == method) out.push_back(c);
    return out;
  }
  // Methods in call order, sendMessage left out (the send thread interleaves it).
  std::vector<std::string> polling_methods() const {
    std::vector<std::string> out;
    for (auto& c : calls())
      if (c.method != "sendMessage") out.push_back(c.method);
    return out;
  }

 private:
  mutable std::mutex lock_;
  std::condition_variable called_;
  std::vector<Call> calls_;
  std::map<std::string, std::deque<Answer>> scripts_;
  std::map<std::string, Answer> fallbacks_;
};

// Holds a call until its abort event is set, as a long poll held by the service.
inline Json hold_until_aborted(const Json&, core::Event* abort) {
  abort->wait();
  throw telegram::CallAborted();
}

// Records the duration of every timed wait. Not blocking: answers at once whether the event is
// set. Blocking: waits on the event for real (it ends as soon as the event is set).
class RecordingWait {
 public:
  explicit RecordingWait(bool blocking = false) : blocking_(blocking) {}
  telegram::WaitFn fn() {
    return [this](core::Event& event, double seconds) {
      {
        std::lock_guard lock(lock_);
        waits_.push_back(seconds);
      }
      return blocking_ ? event.wait(seconds) : event.is_set();
    };
  }
  std::vector<double> waits() const {
    std::lock_guard lock(lock_);
    return waits_;
  }

 private:
  bool blocking_;
  mutable std::mutex lock_;
  std::vector<double> waits_;
};

// Events as short texts: "connecting", "connected@name" (a status with its user name),
// "command stats #12", with an optional prefix for the generation of an owner's event.
class EventLog {
 public:
  void add(std::string text) {
    {
      std::lock_guard lock(lock_);
      texts_.push_back(std::move(text));
    }
    changed_.notify_all();
  }
  void add_worker_event(std::string_view kind, const Json& values) {
    if (kind == "command") {
      add("command " + values.at("command").get<std::string>() + " #" +
          std::to_string(values.at("request_id").get<long long>()));
    } else {
      std::string text = values.at("status").get<std::string>();
      if (values.contains("username")) text += "@" + values.at("username").get<std::string>();
      add(text);
    }
  }
  std::vector<std::string> texts() const {
    std::lock_guard lock(lock_);
    return texts_;
  }
  void clear() {
    std::lock_guard lock(lock_);
    texts_.clear();
  }
  // Waits (at most 10 s) until some event equals `text`.
  bool wait_for(const std::string& text) {
    std::unique_lock lock(lock_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
      for (auto& t : texts_)
        if (t == text) return true;
      return false;
    });
  }

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> texts_;
};

}  // namespace telegram_test
