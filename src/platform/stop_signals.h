#pragma once
// Turns a request to end this process from outside (Linux: SIGTERM and SIGINT) into a call of
// the program's own stop, so an asked-for end runs the program's orderly shutdown. While one
// object exists the signals no longer end the process at once: the first one calls `on_stop`
// on a thread of the object's own; when the process still runs `hard_limit_seconds` later, the
// signal's default action ends it anyway. Ending the object restores the default actions.
// One object at a time per process.
#include <functional>
#include <thread>

#include "platform/native_handle.h"

namespace platform {

class StopSignals {
 public:
  StopSignals(std::function<void()> on_stop, double hard_limit_seconds);
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  ~StopSignals();

 private:
  void watch();

  std::function<void()> on_stop_;
  double hard_limit_seconds_;
  UniqueHandle read_end_;
  UniqueHandle write_end_;
  std::thread watcher_;  // last: starts after every other member exists
};

}  // namespace platform
