#pragma once
// What the reel steering laws see of one reel frame, and what they answer.
#include "core/json.h"
#include "engine/control/deceleration_limits.h"

namespace engine {

// Positions are reference-frame pixels along the bar, growing to the right; velocities px/s.
struct ReelInput {
  double distance = 0.0;         // fish marker minus bar (positive: the marker lies to the right)
  double bar_velocity = 0.0;     // smoothed
  double fish_velocity = 0.0;    // smoothed
  double frame_age = 0.0;        // age of the picture at decision time, seconds
  double sample_dt = 0.0;        // time since the previous reel sample, seconds (0: none)
  bool held = false;             // the input applied now
  bool hold_moves_right = true;  // holding pushes the bar to the right
};

// The hold state to apply (true: button held) and the map that explains it ("method" first).
struct ReelDecision {
  bool held = false;
  core::Json details;
};

}  // namespace engine
