#include "engine/control/steer_reel.h"

#include <algorithm>
#include <cmath>

#include "core/pynum.h"

namespace engine {

ReelDecision steer_reel(const ReelInput& in, double deceleration) {
  const double a = std::max(kMinDeceleration, std::min(kMaxDeceleration, deceleration));
  const double relative_velocity = std::max(-450.0, std::min(450.0, in.bar_velocity - in.fish_velocity));
  // A fixed 45 ms, the picture's age up to 100 ms, and half the sample interval up to 30 ms.
  const double reaction_seconds =
      0.045 + std::min(0.1, std::max(0.0, in.frame_age)) + std::min(0.03, std::max(0.0, in.sample_dt) * 0.5);
  const double latency_motion = std::max(-35.0, std::min(35.0, relative_velocity * reaction_seconds));
  const double stopping_motion =
      std::max(-60.0, std::min(60.0, relative_velocity * std::fabs(relative_velocity) / (2.0 * a)));
  const double predicted_error = in.distance - latency_motion - stopping_motion;

  bool held = in.held;
  if (predicted_error > kSteerDeadbandPixels) {
    held = in.hold_moves_right;
  } else if (predicted_error < -kSteerDeadbandPixels) {
    held = !in.hold_moves_right;
  }

  ReelDecision out;
  out.held = held;
  out.details = core::Json::object();
  core::Json& d = out.details;
  d["method"] = "velocity_and_stopping_distance";
  d["distance"] = in.distance;
  d["relative_velocity"] = relative_velocity;
  d["reaction_ms"] = core::round_places(reaction_seconds * 1000.0, 3);
  d["latency_motion_px"] = latency_motion;
  d["stopping_distance_px"] = stopping_motion;
  d["predicted_stop_error"] = predicted_error;
  d["assumed_deceleration"] = a;
  d["held"] = held;
  return out;
}

}  // namespace engine
