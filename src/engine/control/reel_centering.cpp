#include "engine/control/reel_centering.h"

#include <cmath>

#include "core/pynum.h"
#include "engine/control/steer_reel.h"

namespace engine {
namespace {

constexpr double kStaleSeconds = 0.1;
constexpr double kMaxStepGapSeconds = 0.15;
constexpr double kDefaultDt = 1.0 / 60.0;

core::Json number_or_null(std::optional<double> v) { return v ? core::Json(*v) : core::Json(); }

}  // namespace

ReelDecision ReelCenteringController::refuse(const char* reason) {
  reset();
  return ReelDecision{false, core::Json{{"method", "pulse_density_pd"}, {"reason", reason}}};
}

ReelDecision ReelCenteringController::step(const ReelInput& in, std::optional<double> now,
                                           std::optional<double> visual_interval, double fallback_deceleration) {
  if (!std::isfinite(in.distance) || !std::isfinite(in.bar_velocity) || !std::isfinite(in.fish_velocity) ||
      !std::isfinite(in.frame_age) || !std::isfinite(in.sample_dt)) {
    return refuse("invalid_geometry_no_control");
  }
  if (in.frame_age > kStaleSeconds) return refuse("stale_frame_no_control");
  if (now) {
    if (last_time_ && (*now <= *last_time_ || *now - *last_time_ > kMaxStepGapSeconds)) reset();
    last_time_ = *now;
  }
  const double dt = in.sample_dt >= 0.005 && in.sample_dt <= 0.12 ? in.sample_dt : kDefaultDt;

  if (!visual_interval || *visual_interval >= kSoftIntervalLimit) {
    debt_seconds_ = 0.0;
    ReelDecision out = steer_reel(in, fallback_deceleration);
    out.details["centering_mode"] = "original_low_or_unknown_visual_rate";
    out.details["visual_interval"] = number_or_null(visual_interval);
    return out;
  }

  const double relative_velocity = core::clamp_low_wins(in.bar_velocity - in.fish_velocity, -450.0, 450.0);
  const double prediction_seconds = 0.02 + core::clamp_low_wins(in.frame_age, 0.0, 0.1);
  const double predicted_error = in.distance - relative_velocity * prediction_seconds;
  const double desired_effort = core::clamp_low_wins(
      (kOmega * kOmega * predicted_error - 2.0 * kOmega * relative_velocity + 3.0 * in.bar_velocity) / kEffortScale,
      -1.0, 1.0);

  // Pulse density: the debt never carries more than one frame's worth into this frame.
  debt_seconds_ = core::clamp_low_wins(debt_seconds_, -dt, dt);
  debt_seconds_ += desired_effort * dt;
  const bool move_right = debt_seconds_ >= 0.0;
  debt_seconds_ += move_right ? -dt : dt;
  const bool next_held = in.hold_moves_right ? move_right : !move_right;
  const double hold_fraction = in.hold_moves_right ? (desired_effort + 1.0) * 0.5 : (1.0 - desired_effort) * 0.5;

  ReelDecision out;
  out.held = next_held;
  out.details = core::Json::object();
  core::Json& d = out.details;
  d["method"] = "pulse_density_pd";
  d["reason"] = "soft_centering";
  d["distance"] = in.distance;
  d["relative_velocity"] = relative_velocity;
  d["predicted_error"] = predicted_error;
  d["prediction_ms"] = prediction_seconds * 1000.0;
  d["desired_effort"] = desired_effort;
  d["desired_hold_fraction"] = hold_fraction;
  d["effort_scale"] = kEffortScale;
  d["omega"] = kOmega;
  d["time_debt_ms"] = debt_seconds_ * 1000.0;
  d["interval_ms"] = dt * 1000.0;
  d["held"] = next_held;
  d["centering_mode"] = "soft_centering";
  d["visual_interval"] = *visual_interval;
  return out;
}

}  // namespace engine
