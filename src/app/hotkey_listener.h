#pragma once
// The GUI's global start/stop hotkey: a thread that polls the state of the hotkey's keys every
// 8 ms and reports the moment the whole combination becomes held. It only reads key states (no
// system hotkey, no keyboard hook), so every key still reaches the program in front. While the
// combination is not held and the key state can tell that no key has changed, the thread sleeps
// until one does instead of polling.
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "core/threads.h"

namespace core {
class Logger;
}

namespace app {

// Windows virtual-key codes of one binding, in binding order (Ctrl, Alt, Shift, then the key).
using KeySet = std::vector<int>;

// Edge detector of a key set: fires exactly when an unchanged set goes from "not all down" to
// "all down". A changed set is stored with its state and never fires.
class HotkeyEdge {
 public:
  bool sample(const KeySet& keys, bool down);

 private:
  std::optional<KeySet> keys_;
  bool down_ = false;
};

// The polling thread. Every callback runs on it and must return at once: `keys` gives the current
// binding, `read_key` whether a key is down now, `eligible` (asked only at a rising edge) whether
// a press may be reported, `emit` hands the press over to the GUI thread. The optional
// `wait_for_change(timeout, wake)` may block: it returns once a key may have changed since the
// thread's last `read_key`, `wake` is set or the timeout passes, and false at once where it cannot
// tell (see platform::KeyState::wait_for_change); without it the thread polls every `interval`.
class HotkeyListener {
 public:
  using KeysFn = std::function<KeySet()>;
  using ReadKeyFn = std::function<bool(int vk)>;
  using EligibleFn = std::function<bool()>;
  using EmitFn = std::function<void(const KeySet& keys)>;
  using WaitFn = std::function<bool(double timeout_seconds, core::Event& wake)>;

  static constexpr double kPollInterval = 0.008;
  // The longest sleep without a change; a poll then runs as if something had changed.
  static constexpr double kQuietTimeout = 0.5;

  // Starts the thread. A callback that throws ends the thread (the hotkey stays dead until the
  // listener is made again); the failure is logged to `log`, never passed on.
  HotkeyListener(KeysFn keys, ReadKeyFn read_key, EligibleFn eligible, EmitFn emit, core::Logger& log,
                 double interval = kPollInterval, WaitFn wait_for_change = {});
  ~HotkeyListener();  // close() and join
  HotkeyListener(const HotkeyListener&) = delete;
  HotkeyListener& operator=(const HotkeyListener&) = delete;

  // Asks the thread to stop and returns at once; a poll already under way may still report.
  void close();
  // Ends a sleep of the thread so that a new binding from `keys` is heard at once.
  void keys_changed() { wake_.set(); }
  // Whether the thread has ended (after close() or a failed callback).
  bool finished() const { return finished_.is_set(); }

 private:
  void run();
  bool poll();  // whether the whole set is down

  KeysFn keys_;
  ReadKeyFn read_key_;
  EligibleFn eligible_;
  EmitFn emit_;
  core::Logger& log_;
  double interval_;
  WaitFn wait_for_change_;
  HotkeyEdge edge_;
  core::Event stop_;
  core::Event wake_;  // set by close() and keys_changed(); cleared before each poll
  core::Event finished_;
  std::thread thread_;
};

}  // namespace app
