#pragma once
// The engine's phase controller: turns each frame's detection into the next input decision. It
// releases on stale frames, steers the reeling bar over the fish marker in the reel phase (velocity
// smoothing, braking model, render cadence, centring), hands hook frames to the hook timer, and,
// with automatic casting, asks for the cast-ready click and the power click. A cast-ready click
// the game did not act on (the ready picture still there 2 s later) is asked for again.
#include <memory>
#include <optional>
#include <string_view>

#include "core/json.h"
#include "engine/control/control_types.h"
#include "engine/control/hook_timer.h"
#include "engine/control/reel_centering.h"
#include "engine/control/reel_motion_model.h"
#include "engine/control/render_cadence.h"
#include "reports/control_view.h"
#include "vision/detection.h"

namespace engine {

class Controller {
 public:
  // The frame time and the two positions of a reel frame.
  struct ReelSample {
    double time = 0.0;
    double fish = 0.0;
    double bar = 0.0;
  };

  // Keeps its own copy of the engine configuration and reads "max_frame_age_seconds" (0.1),
  // "auto_cast" (true), "hold_moves_right" (true) and "reel_velocity_tau_seconds" (0.025) from it.
  // `make_timer` makes the hook timer at every reset (the peak hook timer by default).
  explicit Controller(const core::Json& cfg, HookTimerFactory make_timer = make_peak_hook_timer);

  // A fresh phase machine with a new hook timer, motion model, centring controller and cadence.
  void reset();

  // The decision for one frame: `now` is the decision time, `frame_age` how old the picture is at
  // `now` (negative counts as 0). The reel computations use the capture time now - frame_age.
  Action step(const vision::Detection& d, double now, double frame_age = 0.0);

  // The engine did not deliver the cast click it was asked for on a frame of `detection_phase`:
  // re-arms the click of that phase ("cast_power" or "cast") so that it is asked for again.
  void cast_click_undelivered(std::string_view detection_phase);

  // The fields the cycle diagnostics read.
  reports::ControlView view() const;

  const core::Json& cfg() const { return cfg_; }
  Phase phase() const { return phase_; }
  double phase_since() const { return phase_since_; }
  HookTimer& hook_experiment() { return *hook_; }
  const HookTimer& hook_experiment() const { return *hook_; }
  double last_cast() const { return last_cast_; }
  bool cast_power_clicked() const { return cast_power_clicked_; }
  std::optional<double> cast_dark_since() const { return cast_dark_since_; }
  std::optional<double> cast_green_since() const { return cast_green_since_; }
  bool cast_ready_clicked() const { return cast_ready_clicked_; }
  std::optional<double> cast_ready_since() const { return cast_ready_since_; }
  std::optional<double> cast_ready_last_seen() const { return cast_ready_last_seen_; }
  // The hook timer's details and planned click time at the last hook click decision.
  const core::Json& last_hook_details() const { return last_hook_details_; }
  std::optional<double> hook_at() const { return hook_at_; }
  std::optional<ReelSample> previous_reel() const { return previous_reel_; }
  const core::Json& reel_control_details() const { return reel_control_details_; }
  const ReelMotionModel& reel_motion_model() const { return reel_motion_model_; }
  const ReelCenteringController& reel_centering() const { return reel_centering_; }
  const RenderCadence& reel_cadence() const { return reel_cadence_; }
  double bar_v() const { return bar_v_; }
  double fish_v() const { return fish_v_; }
  bool hold() const { return hold_; }

 private:
  Action stale_frame();
  void enter_phase(Phase next, double now);
  Action reel_control(const core::Json& reading, double frame_time, double frame_age);
  void leave_reel_control(Phase phase);
  Action hook_decision(const vision::Detection& d, double now, double frame_age);
  Action power_click(const core::Json& info, double now);
  Action cast_ready_click(const core::Json& info, double now);

  core::Json cfg_;
  double max_frame_age_;
  bool auto_cast_;
  bool hold_moves_right_;
  double velocity_tau_;
  HookTimerFactory make_timer_;

  Phase phase_ = Phase::unknown;
  double phase_since_ = 0.0;
  std::unique_ptr<HookTimer> hook_;
  double last_cast_ = -100.0;
  bool cast_power_clicked_ = false;
  std::optional<double> cast_dark_since_;
  std::optional<double> cast_green_since_;
  bool cast_ready_clicked_ = false;
  std::optional<double> cast_ready_since_;
  std::optional<double> cast_ready_last_seen_;
  core::Json last_hook_details_ = core::Json::object();
  std::optional<double> hook_at_;
  std::optional<ReelSample> previous_reel_;
  core::Json reel_control_details_ = core::Json::object();
  ReelMotionModel reel_motion_model_;
  ReelCenteringController reel_centering_;
  RenderCadence reel_cadence_;
  double bar_v_ = 0.0;
  double fish_v_ = 0.0;
  bool hold_ = false;
};

}  // namespace engine
