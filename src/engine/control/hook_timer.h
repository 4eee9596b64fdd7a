#pragma once
// The hook timer as the phase controller and the engine use it. The engine's timer is the peak hook
// timer (`PeakHookTimer`); tests put a recording double in its place through the controller's
// factory argument.
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "core/json.h"
#include "vision/detection.h"

namespace engine {

class HookTimer {
 public:
  virtual ~HookTimer() = default;

  // The engine phase of the current frame, on every frame.
  virtual void on_phase(std::string_view phase, double now) = 0;
  // Forgets the tracked bite wave and its motion estimate.
  virtual void clear_track() = 0;
  // The hook decision of a hook frame: "hook_click", "hook_plan" or "release".
  virtual std::string_view step(const vision::Detection& d, double now, double frame_age) = 0;
  // The last click decision's details, and its planned click time.
  virtual const core::Json& details() const = 0;
  virtual std::optional<double> click_at() const = 0;

  // Used by the engine around the decision.
  virtual core::Json explain(const vision::Detection& d, double now, double frame_age,
                             std::string_view action) const = 0;
  virtual void observe_timing(const core::Json& record) = 0;
  virtual void cast_sent(double now, std::string_view phase) = 0;
};

// Makes a fresh timer from the engine configuration.
using HookTimerFactory = std::function<std::unique_ptr<HookTimer>(const core::Json& cfg)>;

// The factory of the engine's timer, the peak hook timer.
std::unique_ptr<HookTimer> make_peak_hook_timer(const core::Json& cfg);

}  // namespace engine
