#pragma once
// Catch statistics and trophies of the GUI: session counters in memory, lifetime counters in
// statistics.json, catches per local day, active running time and the trophy list in trophies.json.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/clock.h"
#include "core/json_fwd.h"

namespace app {

// Local calendar date "%Y-%m-%d" of a time in whole seconds since the Unix epoch; "" when the time
// has no date the system can express.
using LocalDateFn = std::function<std::string(std::int64_t epoch_seconds)>;

// The date in the process's time zone (localtime_r).
std::string local_calendar_date(std::int64_t epoch_seconds);

// Used on the GUI thread only; holds no lock. Files are read once at construction and rewritten
// whole (through a ".tmp" neighbour) by every add and counted catch; write failures reach the caller.
// Members of the stored files with unexpected types read as their defaults: a counter that is not
// an integer counts as 0, a missing or non-list "items"/"seen" as an empty list, a trophy whose
// "kg" is not a number sorts after every weighed one.
class DesktopStats {
 public:
  // Loads statistics.json and trophies.json from the data folder; a missing, unreadable or
  // malformed file reads as empty (a damaged one is kept aside first, see read_store). Nothing is
  // written here.
  DesktopStats(core::Clock& clock, core::WallClock& wall, LocalDateFn local_date = local_calendar_date);
  ~DesktopStats();
  DesktopStats(const DesktopStats&) = delete;
  DesktopStats& operator=(const DesktopStats&) = delete;

  // Switches time counting on or off; switching off books the whole seconds counted to "seconds".
  void active(bool enabled);

  // Adds `value` to counter `name` in the session and lifetime maps and rewrites statistics.json.
  void add(const std::string& name, long long value = 1);

  // Copy of the per-day catch counts (an empty object when there are none).
  core::Json daily() const;

  // Copy of the session (false) or lifetime (true) counters without "daily", with the running
  // time of the current span included in "seconds".
  core::Json values(bool total = false) const;

  // Counts one "result" event once per "catch_id"; true when counted, false when ignored.
  bool record_catch(const core::Json& event);

  // Copy of the trophy list, heaviest first.
  core::Json trophies() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace app
