#pragma once
// Key state fake: the set of virtual-key codes that are down. Thread-safe.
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
    return down_.count(vk) > 0;
  }

 private:
  std::mutex mutex_;
  std::set<int> down_;
};

}  // namespace test_support
