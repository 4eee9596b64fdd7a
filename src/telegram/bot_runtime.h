#pragma once
// What a bot worker takes from its surroundings besides the Bot API: the clocks and the one
// function through which it makes every timed wait (tests record the waits instead of waiting).
#include <functional>

namespace core {
class Clock;
class Event;
class WallClock;
}  // namespace core

namespace telegram {

// Waits until `event` is set or `seconds` have passed; returns whether the event is set.
using WaitFn = std::function<bool(core::Event& event, double seconds)>;

struct BotRuntime {
  core::Clock* clock = nullptr;           // monotonic: the notice throttle
  core::WallClock* wall_clock = nullptr;  // the worker's creation time, compared with message dates
  WaitFn wait;

  // The steady clock, the system's wall clock and real timed waits on the event.
  static BotRuntime real();
};

}  // namespace telegram
