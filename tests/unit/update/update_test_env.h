#pragma once
// A private data folder for update tests and readers of the update audit log written there.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/json.h"
#include "core/pyjson.h"
#include "unit/app/settings_test_env.h"

namespace qf_test {

// The code of the coded failure `action` throws, or "ok".
inline std::string outcome_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const core::CodedError& e) {
    return e.code();
  }
  return "ok";
}

class UpdateEnv : public SettingsEnv {
 public:
  std::filesystem::path log_path() const { return data_folder() / "update.log"; }
  std::filesystem::path updates_folder() const { return data_folder() / "updates"; }

  // The raw lines of update.log.
  std::vector<std::string> log_lines() const {
    std::vector<std::string> lines;
    std::ifstream in(log_path());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The JSON messages of update.log (after the 23-character time stamp and a blank).
  std::vector<core::Json> records() const {
    std::vector<core::Json> out;
    for (const auto& line : log_lines()) out.push_back(core::loads(line.substr(24)));
    return out;
  }
  // The records of one event.
  std::vector<core::Json> records(const std::string& event) const {
    std::vector<core::Json> out;
    for (auto& record : records())
      if (record["event"] == event) out.push_back(record);
    return out;
  }
};

}  // namespace qf_test

#include <memory>

#include "core/clock.h"
#include "core/threads.h"
#include "support/fake_https_client.h"
#include "update/transport.h"

namespace qf_test {

// A transport on the scripted HTTPS client, a fake clock and a sleep that records its waits.
struct TransportRig {
  UpdateEnv env;
  test_support::FakeHttpsClient client;
  core::FakeClock clock;
  std::vector<double> waits;
  std::shared_ptr<core::Event> cancel = std::make_shared<core::Event>();
  std::function<void(double)> on_wait;  // runs at each wait, after it is recorded
  update::Transport transport{[this](const platform::HttpsRequest& request) { return client.open(request); }, cancel,
                              [this](double seconds) {
                                waits.push_back(seconds);
                                clock.sleep(seconds);
                                if (on_wait) on_wait(seconds);
                              },
                              &clock};
};

}  // namespace qf_test
