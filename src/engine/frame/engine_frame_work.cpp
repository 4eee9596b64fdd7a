#include "engine/frame/engine_frame_work.h"

#include <utility>

#include "core/clock.h"
#include "core/errors.h"
#include "core/json.h"
#include "engine/frame/frame_work_impl.h"
#include "engine/input/windows_input.h"
#include "engine/run/status_line.h"

namespace engine {
EngineFrameWork::EngineFrameWork(RunObjects& run, FrameParts parts)
    : run_(run),
      parts_(with_production_parts(std::move(parts))),
      max_age_(core::json_num(run.cfg, "max_frame_age_seconds", 0.1)),
      tracking_capture_(core::json_truthy_or(run.cfg, "tracking_capture", true)),
      require_distinct_shade_(core::json_truthy_or(run.cfg, "require_distinct_shade", false)),
      auto_cast_(core::json_truthy_or(run.cfg, "auto_cast", true)) {}

double EngineFrameWork::make_line_lock(const core::Json& target_length) {
  if (target_length.is_number()) {
    line_ctrl_ = std::make_unique<LineLockController>(target_length.get<double>());
  } else if (target_length.is_string()) {
    line_ctrl_ = std::make_unique<LineLockController>(target_length.get<std::string>());
  } else {
    throw core::CodedError("line_length", "line_lock_meters must be a number or a text");
  }
  if (line_ctrl_->target() != 0) line_vision_ = parts_.line_vision();
  line_next_ = 0.0;
  return line_ctrl_->target();
}

void EngineFrameWork::make_frame_objects() {
  vision_ = parts_.vision(run_.cfg);
  ctrl_ = parts_.controller(run_.cfg);
  wave_clock_.reset();
  unseen_age_.reset();
  choice_vision_ = parts_.choice_vision();
  choice_ctrl_ = std::make_unique<FishChoiceController>(run_.fish_action);
  choice_next_ = 0.0;
  choice_visible_until_ = 0.0;
}

std::string_view EngineFrameWork::phase() const { return phase_text(ctrl_ ? ctrl_->phase() : Phase::unknown); }

void EngineFrameWork::game_focused() { ctrl_->reset(); }

void EngineFrameWork::side_task_step() { start_afresh(); }

void EngineFrameWork::start_afresh() {
  ctrl_->reset();
  vision_->reset();
  line_ctrl_->reset();
  next_release_ = 0.0;
  choice_next_ = 0.0;
  choice_visible_until_ = 0.0;
}

IterationEnd EngineFrameWork::iterate(const Iteration& iteration) {
  if (!perf_) perf_.emplace(run_.setup_time);
  if (iteration.started >= choice_next_ && ctrl_->phase() != Phase::hook) probe_result(iteration);
  if (run_.clock.now() < choice_visible_until_) {
    run_.clock.sleep(kDialogHoldSleep);
    return IterationEnd::next;
  }
  const std::optional<Observation> observation = observe(iteration);
  if (!observation) return IterationEnd::next;
  return control(iteration, *observation);
}

bool EngineFrameWork::game_in_front(const Iteration& it) const {
  return run_.mouse->u.desktop.foreground_window() == it.hwnd;
}

bool EngineFrameWork::input_allowed() const {
  WindowsInput& mouse = *run_.mouse;
  return !mouse.done.is_set() && !mouse.input_blocked() && !mouse.emergency_pressed();
}

std::string EngineFrameWork::time_of_day() const { return local_time_of_day(parts_.wall->epoch_seconds()); }

FrameWorkFactory make_frame_work(FrameParts parts) {
  return [parts = std::move(parts)](RunObjects& run) -> std::unique_ptr<FrameWork> {
    return std::make_unique<EngineFrameWork>(run, parts);
  };
}

}  // namespace engine
