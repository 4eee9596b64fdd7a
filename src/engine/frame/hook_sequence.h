#pragma once
// The hook click: one press of the left button at a planned moment, waited for in polls of at
// most 2 ms with the input guard tested before every poll, so that a stop, the emergency key or a
// focus change cancels it within one poll.
#include <functional>
#include <optional>

#include "core/json_fwd.h"

namespace core {
class Clock;
}

namespace engine {

class WindowsInput;

inline constexpr double kHookPollSeconds = 0.002;

// Waits on `clock` until `deadline` while `can_continue` holds: true when the deadline was reached
// with the guard holding; false when the guard failed (the left button is then released). The
// guard is tested before the time, so a deadline already passed still needs one passing test.
bool wait_until(WindowsInput& mouse, double deadline, const std::function<bool()>& can_continue, core::Clock& clock);

// Lets a held button up, waits for `click_at` and presses for HOOK_CLICK_SECONDS. The timing map
// {"click_late_ms", "wheel_pulses", "click_pulses", "click_hold_ms"} when the press went out; none
// when the wait was cancelled or the press refused.
std::optional<core::Json> perform_hook_sequence(WindowsInput& mouse, double click_at,
                                                const std::function<bool()>& can_continue, core::Clock& clock);

}  // namespace engine
