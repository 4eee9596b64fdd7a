#pragma once
// Read-only views of the phase controller and the line-lock controller, filled by the engine for
// each call of the cycle diagnostics. The pointed-to maps must live for the duration of the call.
#include <optional>
#include <string>

#include "core/json_fwd.h"

namespace reports {

struct ControlView {
  const core::Json* cfg = nullptr;  // the engine configuration ("max_frame_age_seconds", "auto_cast")
  bool cast_power_clicked = false;
  bool cast_ready_clicked = false;
  std::optional<double> cast_dark_since;
  double last_cast = 0.0;
  double phase_since = 0.0;
  double fish_v = 0.0;
  double bar_v = 0.0;
  const core::Json* reel_control_details = nullptr;  // absent counts as an empty map
};

struct LineLockView {
  double target = 0.0;  // metres
  std::string message;
  const core::Json* previous = nullptr;  // [time, current, maximum], or absent
  std::optional<double> sent_at;
};

}  // namespace reports
