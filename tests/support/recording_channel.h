#pragma once
// A run channel that keeps every emitted event, for tests of the engine, the side-task host and
// the chores. Events are kept in order as objects {"event": name, values...}; `stop`, `gate`, the
// stop reason and the alert flag behave as the worker's bridge keeps them. Thread-safe.
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/run_channel.h"
#include "core/threads.h"

namespace test_support {

class RecordingChannel final : public core::RunChannel {
 public:
  void emit(const std::string& event, const core::Json& values) override {
    if (on_event) on_event(event, values);
    core::Json line = core::Json{{"event", event}};
    if (values.is_object())
      for (const auto& [key, value] : values.items()) line[key] = value;
    std::lock_guard lock(lock_);
    events_.push_back(std::move(line));
  }
  void emit(const std::string& event) { emit(event, core::Json::object()); }

  void expire(const std::string& reason) override {
    {
      std::lock_guard lock(lock_);
      reason_ = reason;
    }
    gate_.clear();
    stop_.set();
  }
  bool allowed() const override { return gate_open.load() && gate_.is_set() && !stop_.is_set(); }
  core::Event& stop() noexcept override { return stop_; }
  core::Event& gate() noexcept override { return gate_; }
  std::optional<std::string> stop_reason() const override {
    std::lock_guard lock(lock_);
    return reason_;
  }
  bool observe_alerts() const noexcept override { return alerts.load(); }

  // A copy of the events so far.
  std::vector<core::Json> events() const {
    std::lock_guard lock(lock_);
    return events_;
  }
  // The names of the events so far, in order.
  std::vector<std::string> names() const {
    std::lock_guard lock(lock_);
    std::vector<std::string> out;
    for (const auto& e : events_) out.push_back(e["event"].get<std::string>());
    return out;
  }
  void clear() {
    std::lock_guard lock(lock_);
    events_.clear();
  }

  // Sees each event before it is kept, on the emitting thread; may throw as an observer would.
  std::function<void(const std::string& event, const core::Json& values)> on_event;
  // The GUI's alert flag.
  std::atomic<bool> alerts{false};
  // An extra switch on the input gate, beside `gate` and `stop`.
  std::atomic<bool> gate_open{true};

 private:
  mutable std::mutex lock_;
  std::vector<core::Json> events_;
  std::optional<std::string> reason_;
  core::Event stop_;
  core::Event gate_;
};

}  // namespace test_support
