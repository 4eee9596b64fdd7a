#pragma once
// Desktop fake: windows with owners and client boxes, a settable foreground. Thread-safe, since
// the input watchdog asks for the foreground from its own thread.
#include <map>
#include <mutex>

#include "platform/desktop.h"

namespace test_support {

class FakeDesktop final : public platform::Desktop {
 public:
  struct Window {
    std::optional<long> pid;
    std::optional<platform::Box> box;
  };

  void add_window(platform::WindowId id, std::optional<long> pid, std::optional<platform::Box> box = {}) {
    std::lock_guard lock(mutex_);
    windows_[id] = Window{pid, box};
  }
  void set_box(platform::WindowId id, std::optional<platform::Box> box) {
    std::lock_guard lock(mutex_);
    windows_[id].box = box;
  }
  void set_foreground(platform::WindowId id) {
    std::lock_guard lock(mutex_);
    foreground_ = id;
  }
  int pid_queries() const {
    std::lock_guard lock(mutex_);
    return pid_queries_;
  }

  platform::WindowId foreground_window() override {
    std::lock_guard lock(mutex_);
    return foreground_;
  }
  std::optional<long> window_pid(platform::WindowId id) override {
    std::lock_guard lock(mutex_);
    ++pid_queries_;
    auto it = windows_.find(id);
    return it == windows_.end() ? std::nullopt : it->second.pid;
  }
  void focus_window(platform::WindowId id) override {
    std::lock_guard lock(mutex_);
    focused_ = id;
  }
  platform::WindowId focused() const {
    std::lock_guard lock(mutex_);
    return focused_;
  }
  std::optional<platform::Box> client_box(platform::WindowId id) override {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(id);
    return it == windows_.end() ? std::nullopt : it->second.box;
  }

 private:
  mutable std::mutex mutex_;
  std::map<platform::WindowId, Window> windows_;
  platform::WindowId foreground_ = 0;
  platform::WindowId focused_ = 0;
  int pid_queries_ = 0;
};

}  // namespace test_support
