#pragma once
// The simulated game's event log: one JSON line per event, flushed at once, each with "event",
// "time" (monotonic seconds, the clock of core::SteadyClock) and the event's own fields.
#include <cstdio>
#include <string>

#include "core/json_fwd.h"

namespace simgame {

class EventLog {
 public:
  // Appends to `path`, or writes to standard output when `path` is empty. Throws when the file
  // cannot be opened.
  explicit EventLog(const std::string& path);
  ~EventLog();
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  // Writes {"event": name, "time": now, ...fields}.
  void write(const std::string& name, const core::Json& fields);

 private:
  std::FILE* file_;
  bool owned_;
};

}  // namespace simgame
