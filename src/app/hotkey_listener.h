#pragma once
// The GUI's global start/stop hotkey: a thread that polls the state of the hotkey's keys every
// 8 ms and reports the moment the whole combination becomes held. It only reads key states (no
// system hotkey, no keyboard hook), so every key still reaches the program in front.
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
// a press may be reported, `emit` hands the press over to the GUI thread.
class HotkeyListener {
 public:
  using KeysFn = std::function<KeySet()>;
  using ReadKeyFn = std::function<bool(int vk)>;
  using EligibleFn = std::function<bool()>;
  using EmitFn = std::function<void(const KeySet& keys)>;

  // Starts the thread. A callback that throws ends the thread (the hotkey stays dead until the
  // listener is made again); the failure is logged to `log`, never passed on.
  HotkeyListener(KeysFn keys, ReadKeyFn read_key, EligibleFn eligible, EmitFn emit, core::Logger& log,
                 double interval = 0.008);
  ~HotkeyListener();  // close() and join
  HotkeyListener(const HotkeyListener&) = delete;
  HotkeyListener& operator=(const HotkeyListener&) = delete;

  // Asks the thread to stop and returns at once; a poll already under way may still report.
  void close();
  // Whether the thread has ended (after close() or a failed callback).
  bool finished() const { return finished_.is_set(); }

 private:
  void run();
  void poll();

  KeysFn keys_;
  ReadKeyFn read_key_;
  EligibleFn eligible_;
  EmitFn emit_;
  core::Logger& log_;
  double interval_;
  HotkeyEdge edge_;
  core::Event stop_;
  core::Event finished_;
  std::thread thread_;
};

}  // namespace app
