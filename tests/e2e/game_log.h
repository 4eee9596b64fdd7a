#pragma once
// The simulated game's event log, read as it grows: one JSON object a line, with "event" and
// "time" (the game's monotonic seconds) and the event's own fields.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/json.h"

namespace e2e {

class GameLog {
 public:
  explicit GameLog(std::filesystem::path path);
  ~GameLog();
  GameLog(const GameLog&) = delete;
  GameLog& operator=(const GameLog&) = delete;

  // Reads every whole line written since the last call; gives how many events arrived.
  std::size_t poll();

  const std::vector<core::Json>& events() const { return events_; }
  // The events of that name, in log order.
  std::vector<core::Json> named(const std::string& event) const;
  // Cycles the game has ended so far ("cycle_end"), and those that ended with a catch.
  int cycles() const { return cycles_; }
  int caught() const { return caught_; }

 private:
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  std::string partial_;
  std::vector<core::Json> events_;
  int cycles_ = 0;
  int caught_ = 0;
};

}  // namespace e2e
