#pragma once
// Update clients and an installer hand-over that answer from one shared script, so a test sees
// every client the window makes. A held call waits until its client is cancelled (then fails as
// "update_cancelled") or the script releases it.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/threads.h"
#include "gui/update_client_api.h"
#include "update/update_error.h"

namespace gui_test {

using core::Json;

struct UpdateScript {
  std::optional<Json> offer;   // what a check finds
  std::vector<Json> progress;  // what a download reports before it ends
  Json pending = Json{{"envelope", Json{{"payload", "p"}}}, {"file", "/tmp/QUORVA_FISH-1805"}};
  std::string fail_code;          // when set, check and download fail with it
  std::string install_fail_code;  // when set, the hand-over fails with it
  bool hold = false;              // check and download wait for a cancel or `release`
  core::Event release;

  std::mutex lock;
  std::vector<std::string> calls;  // "check", "download", "install", in order
  std::vector<Json> installed;     // the pending updates handed over
  std::atomic<int> running{0};     // calls not yet returned
  std::atomic<int> cancels{0};

  std::vector<std::string> call_list() {
    std::lock_guard guard(lock);
    return calls;
  }
  void called(const std::string& what) {
    std::lock_guard guard(lock);
    calls.push_back(what);
  }
};

class FakeUpdateClient final : public gui::UpdateClientApi {
 public:
  explicit FakeUpdateClient(UpdateScript& script) : script_(script) {}

  std::optional<Json> check() override {
    const Running running(script_, "check");
    settle();
    return script_.offer;
  }
  Json download(const Json&, const Progress& progress) override {
    const Running running(script_, "download");
    for (const Json& values : script_.progress) progress(values);
    settle();
    return script_.pending;
  }
  void cancel() override {
    ++script_.cancels;
    cancelled_.set();
  }

 private:
  struct Running {
    Running(UpdateScript& s, const std::string& what) : script(s) {
      ++script.running;
      script.called(what);
    }
    ~Running() { --script.running; }
    UpdateScript& script;
  };

  void settle() {
    if (script_.hold) {
      while (!cancelled_.is_set() && !script_.release.is_set()) cancelled_.wait(0.01);
    }
    if (cancelled_.is_set()) throw update::UpdateError("update_cancelled");
    if (!script_.fail_code.empty()) throw update::UpdateError(script_.fail_code);
  }

  UpdateScript& script_;
  core::Event cancelled_;
};

// Points a window fixture's update services at `script`.
template <class Fixture>
void use_script(Fixture& fixture, UpdateScript& script) {
  fixture.make_update_client = [&script] { return std::make_shared<FakeUpdateClient>(script); };
  fixture.launch_installer = [&script](const Json& pending) {
    script.called("install");
    {
      std::lock_guard guard(script.lock);
      script.installed.push_back(pending);
    }
    if (!script.install_fail_code.empty()) throw update::UpdateError(script.install_fail_code);
  };
}

}  // namespace gui_test
