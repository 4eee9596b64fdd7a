#pragma once
// A worker control that records what the window asks of it and runs nothing.
#include <stdexcept>
#include <string>
#include <vector>

#include "app/worker_control.h"
#include "core/json.h"

namespace test_support {

class FakeWorkerControl final : public app::WorkerControl {
 public:
  bool running() const override { return is_running; }
  bool start(const core::Json& config, const std::string& fish_action) override {
    calls.push_back("start:" + fish_action);
    configs.push_back(config);
    if (start_throws) throw std::runtime_error("cannot listen");
    is_running = start_succeeds;
    return start_succeeds;
  }
  void stop(const std::string& source) override { calls.push_back("stop:" + source); }
  void send(const core::Json& value) override { sent.push_back(value); }

  bool is_running = false;
  bool start_succeeds = true;
  bool start_throws = false;  // as a start that cannot listen or find the program
  std::vector<core::Json> configs;
  std::vector<std::string> calls;
  std::vector<core::Json> sent;
};

}  // namespace test_support
