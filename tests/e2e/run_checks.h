#pragma once
// Readings of a run shared by the end-to-end tests: the worker events of one name (with or without
// their times), and the keys and buttons the game saw held at the end.
#include <string>
#include <vector>

#include "core/json.h"

namespace e2e {

class FishingWorld;
class GameLog;

// The worker events named `name`, in arrival order.
std::vector<core::Json> events_named(const FishingWorld& world, const std::string& name);

// A worker event and the time it reached the test, on the clock of the game's log.
struct TimedEvent {
  double time;
  core::Json event;
};
// The worker events named `name` with their times, in arrival order.
std::vector<TimedEvent> timed_events_named(const FishingWorld& world, const std::string& name);
// The keys and buttons that the game saw go down and not come up again.
std::vector<std::string> left_held(const GameLog& game);

}  // namespace e2e
