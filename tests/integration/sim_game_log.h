#pragma once
// The simulated game's log as it arrives on the game's standard output, for the X11 tests that
// play it.
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/pyjson.h"
#include "support/xvfb.h"

namespace x11_test {

class SimGameLog {
 public:
  explicit SimGameLog(test_support::ChildProcess& game) : game_(game) {}

  // Reads up to the next event of that name (and, when given, "state" value); nullopt when none
  // comes within `seconds` of a line.
  std::optional<core::Json> until(const std::string& name, const std::string& state = {}, double seconds = 5.0) {
    while (auto line = game_.read_line(seconds)) {
      lines_.push_back(core::loads(*line));
      const core::Json& e = lines_.back();
      if (e["event"] == name && (state.empty() || e.value("state", "") == state)) return e;
    }
    return std::nullopt;
  }
  // Names of the events read so far from `from` on ("state" events as "state:<state>"), without
  // pointer motion and focus changes.
  std::vector<std::string> names(std::size_t from = 0) const {
    std::vector<std::string> out;
    for (std::size_t i = from; i < lines_.size(); ++i) {
      const std::string name = lines_[i]["event"];
      if (name != "motion" && name.rfind("focus_", 0) != 0)
        out.push_back(name == "state" ? "state:" + lines_[i]["state"].get<std::string>() : name);
    }
    return out;
  }
  std::size_t size() const { return lines_.size(); }

 private:
  test_support::ChildProcess& game_;
  std::vector<core::Json> lines_;
};

}  // namespace x11_test
