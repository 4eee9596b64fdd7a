#include "engine/control/phase_controller.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/errors.h"
#include "core/json.h"
#include "core/pynum.h"

namespace engine {
namespace {

constexpr double kMinSampleDt = 0.005;  // s between reel frames for a velocity sample
constexpr double kMaxSampleDt = 0.25;
constexpr double kMaxRawVelocity = 800.0;  // px/s
constexpr double kConfidentBarScore = 18.0;
constexpr double kCastReadyHoldSeconds = 0.12;  // white aim marker seen this long
constexpr double kCastReadyGapSeconds = 0.25;   // longer gaps start a new spell
constexpr double kCastSpacingSeconds = 1.0;     // after the previous cast click (strictly more)
// A ready picture still seen this long after the cast-ready click means the game did not act on
// it (the press went elsewhere): the click is asked for again.
constexpr double kCastReadyRearmSeconds = 2.0;
constexpr double kPowerRearmDarkSeconds = 0.12;
constexpr double kPowerRearmAfterCastSeconds = 0.7;
constexpr double kPowerCentredPixels = 5.0;
constexpr double kPowerWaitSeconds = 0.05;

std::optional<RenderCadence::Stamp> reading_stamp(const core::Json& reading) {
  const core::Json* v = core::json_find(reading, "reel_stamp");
  if (v == nullptr || !v->is_number_integer()) return std::nullopt;
  return v->get<RenderCadence::Stamp>();
}

}  // namespace

Controller::Controller(const core::Json& cfg, HookTimerFactory make_timer)
    : cfg_(cfg),
      max_frame_age_(core::json_num(cfg, "max_frame_age_seconds", 0.1)),
      auto_cast_(core::json_truthy_or(cfg, "auto_cast", true)),
      hold_moves_right_(core::json_truthy_or(cfg, "hold_moves_right", true)),
      velocity_tau_(core::json_num(cfg, "reel_velocity_tau_seconds", 0.025)),
      make_timer_(std::move(make_timer)) {
  reset();
}

void Controller::reset() {
  phase_ = Phase::unknown;
  phase_since_ = 0.0;
  hook_ = make_timer_(cfg_);
  last_cast_ = -100.0;
  cast_power_clicked_ = false;
  cast_dark_since_.reset();
  cast_green_since_.reset();
  cast_ready_clicked_ = false;
  cast_ready_since_.reset();
  cast_ready_last_seen_.reset();
  last_hook_details_ = core::Json::object();
  hook_at_.reset();
  previous_reel_.reset();
  reel_control_details_ = core::Json::object();
  reel_motion_model_ = ReelMotionModel();
  reel_centering_ = ReelCenteringController();
  reel_cadence_ = RenderCadence();
  bar_v_ = fish_v_ = 0.0;
  hold_ = false;
}

Action Controller::step(const vision::Detection& d, double now, double frame_age) {
  frame_age = std::max(0.0, frame_age);
  const double frame_time = now - frame_age;
  const Phase seen = phase_from_text(d.phase);
  hook_->on_phase(d.phase, now);

  if (frame_age > max_frame_age_) return stale_frame();

  if (!(seen == Phase::cast && core::json_truthy_or(d.info, "cast_ready", false))) {
    cast_ready_since_.reset();
    cast_ready_last_seen_.reset();
  }
  if (seen == Phase::cast_power || seen == Phase::hook || seen == Phase::reel) {
    cast_ready_clicked_ = false;
  }
  if (seen != phase_) enter_phase(seen, now);

  const bool measured = !d.info.empty();
  if (seen == Phase::reel && measured) return reel_control(d.info, frame_time, frame_age);
  leave_reel_control(seen);

  if (seen == Phase::hook && measured) return hook_decision(d, now, frame_age);
  if (auto_cast_ && seen == Phase::cast_power) return power_click(d.info, now);
  if (auto_cast_ && seen == Phase::cast) return cast_ready_click(d.info, now);
  return Action::release;
}

Action Controller::stale_frame() {
  // Only the per-frame memory goes: the phase, the click flags, the green-ring spell, the
  // smoothed velocities and the braking samples stay.
  reel_centering_.reset();
  reel_cadence_.reset();
  cast_ready_since_.reset();
  cast_ready_last_seen_.reset();
  cast_dark_since_.reset();
  reel_control_details_ = core::Json{{"reason", "stale_frame_no_control"}};
  hook_->clear_track();
  previous_reel_.reset();
  hold_ = false;
  return Action::release;
}

void Controller::enter_phase(Phase next, double now) {
  reel_centering_.reset();
  reel_cadence_.reset();
  cast_green_since_.reset();
  if (next == Phase::cast || next == Phase::hook || next == Phase::reel) {
    cast_power_clicked_ = false;
    cast_dark_since_.reset();
  } else if (next == Phase::unknown) {
    cast_dark_since_.reset();  // a power click survives a spell of "unknown"
  }
  phase_ = next;
  phase_since_ = now;
  previous_reel_.reset();
  bar_v_ = fish_v_ = 0.0;
  hold_ = false;
}

Action Controller::reel_control(const core::Json& reading, double frame_time, double frame_age) {
  const double fish = core::json_required_num(reading, "fish", "reel_reading_incomplete");
  const double bar = core::json_required_num(reading, "bar", "reel_reading_incomplete");
  const bool confident = core::json_num(reading, "bar_score", 100.0) >= kConfidentBarScore;
  // The input in force while this picture was taken is the previous frame's decision.
  reel_motion_model_.observe(bar, frame_time, hold_, hold_moves_right_, confident);

  double sample_dt = 0.0;
  if (previous_reel_) {
    const double dt = frame_time - previous_reel_->time;
    if (dt >= kMinSampleDt && dt <= kMaxSampleDt) {
      sample_dt = dt;
      const double raw_bar = core::clamp_low_wins((bar - previous_reel_->bar) / dt, -kMaxRawVelocity, kMaxRawVelocity);
      const double raw_fish =
          core::clamp_low_wins((fish - previous_reel_->fish) / dt, -kMaxRawVelocity, kMaxRawVelocity);
      const double alpha = 1.0 - std::exp(-dt / velocity_tau_);
      bar_v_ += alpha * (raw_bar - bar_v_);
      fish_v_ += alpha * (raw_fish - fish_v_);
    } else {
      bar_v_ = fish_v_ = 0.0;
    }
  }
  previous_reel_ = ReelSample{frame_time, fish, bar};

  ReelInput in;
  in.distance = fish - bar;
  in.bar_velocity = bar_v_;
  in.fish_velocity = fish_v_;
  in.frame_age = frame_age;
  in.sample_dt = sample_dt;
  in.held = hold_;
  in.hold_moves_right = hold_moves_right_;
  const std::optional<double> visual_interval = reel_cadence_.observe(reading_stamp(reading), frame_time);
  ReelDecision decision = reel_centering_.step(in, frame_time, visual_interval, reel_motion_model_.deceleration());
  hold_ = decision.held;
  reel_control_details_ = std::move(decision.details);
  reel_control_details_["braking_model_updates"] = reel_motion_model_.updates();
  return hold_ ? Action::hold : Action::release;
}

void Controller::leave_reel_control(Phase phase) {
  if (phase == Phase::cast || phase == Phase::cast_power || phase == Phase::reel) {
    hook_->clear_track();
  }
  previous_reel_.reset();
  reel_motion_model_.clear_samples();
  reel_centering_.reset();
  reel_cadence_.reset();
  reel_control_details_ = core::Json::object();
  bar_v_ = fish_v_ = 0.0;
  hold_ = false;
}

Action Controller::hook_decision(const vision::Detection& d, double now, double frame_age) {
  const std::string_view text = hook_->step(d, now, frame_age);
  const std::optional<Action> action = action_from_text(text);
  if (!action || (*action != Action::hook_click && *action != Action::hook_plan && *action != Action::release)) {
    throw core::CodedError("hook_action_unknown", "hook timer answered \"" + std::string(text) + "\"");
  }
  if (*action != Action::release) {
    hook_at_ = hook_->click_at().value_or(now);
    last_hook_details_ = hook_->details();
  }
  return *action;
}

Action Controller::power_click(const core::Json& info, double now) {
  if (!core::json_truthy_or(info, "green_ring", false)) {
    cast_green_since_.reset();
    if (cast_power_clicked_) {
      if (!cast_dark_since_) cast_dark_since_ = now;
      if (now - *cast_dark_since_ >= kPowerRearmDarkSeconds && now - last_cast_ >= kPowerRearmAfterCastSeconds) {
        cast_power_clicked_ = false;
      }
    }
    return Action::release;
  }
  cast_dark_since_.reset();
  if (!cast_green_since_) cast_green_since_ = now;
  const std::optional<double> radius = core::json_num_opt(info, "circle_radius");
  const std::optional<double> target = core::json_num_opt(info, "target_radius");
  const bool centred = !radius || !target || *radius <= *target + kPowerCentredPixels;
  // Green but still more than 5 px outside the target: wait at most 0.05 s for it to close in.
  if (!centred && now - *cast_green_since_ < kPowerWaitSeconds) return Action::release;
  if (!cast_power_clicked_) {
    cast_power_clicked_ = true;
    last_cast_ = now;
    return Action::cast_click;
  }
  return Action::release;
}

Action Controller::cast_ready_click(const core::Json& info, double now) {
  if (!core::json_truthy_or(info, "cast_ready", false) || core::json_str(info, "aim_color") != "white") {
    return Action::release;
  }
  if (!cast_ready_last_seen_ || now - *cast_ready_last_seen_ > kCastReadyGapSeconds) {
    cast_ready_since_ = now;
  }
  cast_ready_last_seen_ = now;
  // Otherwise only a cast-power, hook or reel frame clears the flag, and a game that never began
  // the cast would be left waiting for a click that is never asked for again.
  if (cast_ready_clicked_ && now - last_cast_ >= kCastReadyRearmSeconds) cast_ready_clicked_ = false;
  if (!cast_ready_clicked_ && now - *cast_ready_since_ >= kCastReadyHoldSeconds &&
      now - last_cast_ > kCastSpacingSeconds) {
    cast_ready_clicked_ = true;
    last_cast_ = now;
    return Action::cast_click;
  }
  return Action::release;
}

void Controller::cast_click_undelivered(std::string_view detection_phase) {
  if (detection_phase == "cast_power") {
    cast_power_clicked_ = false;
  } else if (detection_phase == "cast") {
    cast_ready_clicked_ = false;
  }
}

reports::ControlView Controller::view() const {
  reports::ControlView v;
  v.cfg = &cfg_;
  v.cast_power_clicked = cast_power_clicked_;
  v.cast_ready_clicked = cast_ready_clicked_;
  v.cast_dark_since = cast_dark_since_;
  v.last_cast = last_cast_;
  v.phase_since = phase_since_;
  v.fish_v = fish_v_;
  v.bar_v = bar_v_;
  v.reel_control_details = &reel_control_details_;
  return v;
}

}  // namespace engine
