#include "app/hotkey_listener.h"

#include <algorithm>

#include "core/log.h"

namespace app {

bool HotkeyEdge::sample(const KeySet& keys, bool down) {
  if (!keys_ || *keys_ != keys) {
    keys_ = keys;
    down_ = down;
    return false;
  }
  const bool fired = down && !down_;
  down_ = down;
  return fired;
}

HotkeyListener::HotkeyListener(KeysFn keys, ReadKeyFn read_key, EligibleFn eligible, EmitFn emit, core::Logger& log,
                               double interval, WaitFn wait_for_change)
    : keys_(std::move(keys)),
      read_key_(std::move(read_key)),
      eligible_(std::move(eligible)),
      emit_(std::move(emit)),
      log_(log),
      interval_(interval),
      wait_for_change_(std::move(wait_for_change)) {
  thread_ = std::thread([this] { run(); });
}

HotkeyListener::~HotkeyListener() {
  close();
  if (thread_.joinable()) thread_.join();
}

void HotkeyListener::close() {
  stop_.set();
  wake_.set();
}

bool HotkeyListener::poll() {
  const KeySet keys = keys_();
  const bool down = !keys.empty() && std::all_of(keys.begin(), keys.end(), [this](int vk) { return read_key_(vk); });
  if (edge_.sample(keys, down) && eligible_()) emit_(keys);
  return down;
}

void HotkeyListener::run() {
  try {
    while (!stop_.is_set()) {
      // Cleared before `keys` is asked: a binding changed after this is heard by the wait below.
      wake_.clear();
      const bool down = poll();
      // Only a rising edge reports, and none can come while nothing changes; a held set waits for
      // its release at the usual pace. A wait that returns polls at once.
      if (!down && wait_for_change_ && wait_for_change_(kQuietTimeout, wake_)) continue;
      stop_.wait(interval_);
    }
  } catch (...) {
    log_.exception("hotkey listener stopped: a callback failed");
  }
  finished_.set();
}

}  // namespace app
