#include "engine/frame/hook_sequence.h"

#include <algorithm>

#include "core/clock.h"
#include "core/json.h"
#include "core/pynum.h"
#include "engine/input/windows_input.h"
#include "engine/run/engine_constants.h"

namespace engine {

bool wait_until(WindowsInput& mouse, double deadline, const std::function<bool()>& can_continue, core::Clock& clock) {
  while (true) {
    if (!can_continue()) {
      mouse.set_left(false);
      return false;
    }
    const double remaining = deadline - clock.now();
    if (remaining <= 0) return true;
    clock.sleep(std::min(kHookPollSeconds, remaining));
  }
}

std::optional<core::Json> perform_hook_sequence(WindowsInput& mouse, double click_at,
                                                const std::function<bool()>& can_continue, core::Clock& clock) {
  mouse.set_left(false);
  if (!wait_until(mouse, click_at, can_continue, clock)) return std::nullopt;
  if (!mouse.press_for(HOOK_CLICK_SECONDS)) return std::nullopt;
  const double pressed = clock.now();
  return core::Json{{"click_late_ms", core::round_places(std::max(0.0, pressed - click_at) * 1000, 2)},
                    {"wheel_pulses", 0},
                    {"click_pulses", 1},
                    {"click_hold_ms", HOOK_CLICK_SECONDS * 1000}};
}

}  // namespace engine
