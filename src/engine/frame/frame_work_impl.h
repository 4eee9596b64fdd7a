#pragma once
// The FrameWork of the engine (inside the frame module): the run's recognisers and controllers and
// the loop state that the observation (frame_observation.cpp) and the control step
// (frame_control.cpp) carry from one iteration to the next.
#include <memory>
#include <optional>
#include <string>

#include "app/worker_keys.h"
#include "core/json.h"
#include "engine/control/fish_choice_controller.h"
#include "engine/control/line_lock_controller.h"
#include "engine/frame/cast_stall_guard.h"
#include "engine/frame/frame_parts.h"
#include "engine/frame/perf_window.h"
#include "engine/frame/status_text.h"
#include "engine/frame/unseen_age.h"
#include "engine/run/frame_work.h"
#include "vision/waves/wave_frame_clock.h"

namespace engine {

// What the observation hands the control step.
struct Observation {
  const cv::Mat* frame = nullptr;
  vision::Detection d;
  double captured_at = 0.0;  // just before the grab
  double grabbed_at = 0.0;   // the grab done
  double recognized_at = 0.0;
  double decision_at = 0.0;
  double frame_age = 0.0;
  bool duplicate_wave = false;
  double visual_age = 0.0;
  double motion_age = 0.0;  // with the age the frame age does not see (unseen_age.h)
  std::optional<core::Json> line_observation;
  bool line_scanned = false;
};

class EngineFrameWork final : public FrameWork {
 public:
  EngineFrameWork(RunObjects& run, FrameParts parts);

  double make_line_lock(const core::Json& target_length) override;
  void make_frame_objects() override;
  std::string_view phase() const override;
  void game_focused() override;
  void side_task_step() override;
  IterationEnd iterate(const Iteration& iteration) override;

  // Result probe constants.
  static constexpr double kProbeInterval = 0.25;
  static constexpr double kDialogShown = 0.35;
  static constexpr double kResultRelease = 0.05;
  static constexpr double kDialogHoldSleep = 0.01;
  static constexpr double kProbeSamplePeriod = 1.0;
  static constexpr double kDialogGoneSeconds = 0.75;  // the choice controller's "dialog gone"
  static constexpr int kStaleProbeWarningEvery = 20;
  // Line reading.
  static constexpr double kLineCloseMargin = 0.3;
  static constexpr double kLineLockedInterval = 1.0;
  static constexpr double kLineCloseInterval = 0.08;
  static constexpr double kLineInterval = 0.25;
  static constexpr int kLockKey = app::kLineLockKey;

 private:
  // Phase controller, vision and line lock start afresh, as at the run's start; the result probe
  // and the timed release are due at once.
  void start_afresh();

  // frame_observation.cpp
  void probe_result(const Iteration& it);
  void answer_dialog(const Iteration& it, const vision::FishChoice& result, const FishChoiceController::Point& point);
  std::optional<Observation> observe(const Iteration& it);
  void read_line(Observation& o);
  void log_performance(const PerfFigures& figures);

  // frame_control.cpp
  IterationEnd control(const Iteration& it, const Observation& o);
  void line_lock(const Iteration& it, const Observation& o);
  void attempt_outcome(const Iteration& it, const Observation& o);
  void hook_click(const Iteration& it, const Observation& o, Action action);
  // Gives whether the click went out.
  bool cast_click(const Iteration& it, const Observation& o);
  // The ready picture stayed without a cast for the guard's bound: says so once with the
  // controller's state and starts the cycle afresh.
  void watch_cast_stall(const Observation& o, bool cast_sent);
  void notices(const Iteration& it, const Observation& o, const core::Json& hook_diagnostic);
  // The frame when the game window is in front, else null (snapshots then do nothing).
  const cv::Mat* picture(const Iteration& it, const Observation& o) const;
  // The detection, or the vision's anchor for an "unknown" frame.
  const vision::Detection* spot(const Observation& o) const;
  bool game_in_front(const Iteration& it) const;
  bool input_allowed() const;
  std::string time_of_day() const;

  RunObjects& run_;
  FrameParts parts_;
  double max_age_ = 0.1;
  bool tracking_capture_ = true;
  bool require_distinct_shade_ = false;
  bool auto_cast_ = true;

  std::unique_ptr<LineLockController> line_ctrl_;
  std::unique_ptr<LineReader> line_vision_;
  std::unique_ptr<FrameVision> vision_;
  std::unique_ptr<PhaseControl> ctrl_;
  vision::WaveFrameClock wave_clock_;
  UnseenAge unseen_age_;
  std::unique_ptr<ChoiceDetector> choice_vision_;
  std::unique_ptr<FishChoiceController> choice_ctrl_;
  std::optional<PerfWindow> perf_;

  double choice_next_ = 0.0;
  double choice_visible_until_ = 0.0;
  double line_next_ = 0.0;
  double next_release_ = 0.0;
  NoticeThrottle notice_;
  // The catch read for the dialog now on screen, until its click went out or it is gone: a click
  // asked again after a changed client box reuses it.
  std::optional<core::Json> pending_catch_;
  long long stale_sightings_ = 0;
  CastStallGuard cast_stall_;
};

}  // namespace engine
