#pragma once
// Key state fake: the set of virtual-key codes that are down. Thread-safe.
#include <map>
#include <mutex>
#include <set>

#include "platform/key_state.h"

namespace test_support {

class FakeKeyState final : public platform::KeyState {
 public:
  void press(int vk) {
    std::lock_guard lock(mutex_);
    down_.insert(vk);
  }
  void release(int vk) {
    std::lock_guard lock(mutex_);
    down_.erase(vk);
  }
  bool key_down(int vk) override {
    std::lock_guard lock(mutex_);
    ++reads_[vk];
    return down_.count(vk) > 0;
  }
  // How often `vk` was read.
  int reads(int vk) const {
    std::lock_guard lock(mutex_);
    const auto found = reads_.find(vk);
    return found == reads_.end() ? 0 : found->second;
  }

 private:
  mutable std::mutex mutex_;
  std::set<int> down_;
  std::map<int, int> reads_;
};

}  // namespace test_support
