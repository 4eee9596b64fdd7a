#pragma once
// Processes fake: image names by pid (absent or nullopt: the process cannot be examined).
#include <map>
#include <mutex>

#include "platform/processes.h"

namespace test_support {

class FakeProcesses final : public platform::Processes {
 public:
  explicit FakeProcesses(long own_pid = 4242) : own_pid_(own_pid) {}

  void set_image(long pid, std::optional<std::string> name) {
    std::lock_guard lock(mutex_);
    names_[pid] = std::move(name);
  }
  int queries() const {
    std::lock_guard lock(mutex_);
    return queries_;
  }

  std::optional<std::string> image_name(long pid) override {
    std::lock_guard lock(mutex_);
    ++queries_;
    auto it = names_.find(pid);
    return it == names_.end() ? std::nullopt : it->second;
  }
  long current_pid() override { return own_pid_; }

 private:
  mutable std::mutex mutex_;
  std::map<long, std::optional<std::string>> names_;
  long own_pid_;
  int queries_ = 0;
};

}  // namespace test_support
