// The observation half of an active iteration: the keep-or-release dialog, the capture with its
// focus test, recognition, the line reading, the ages and the performance period.
#include <string>

#include "core/clock.h"
#include "core/log.h"
#include "core/pynum.h"
#include "core/run_channel.h"
#include "engine/frame/frame_work_impl.h"
#include "engine/input/windows_input.h"
#include "engine/run/frame_readers.h"
#include "engine/run/side_tasks.h"
#include "engine/run/status_line.h"
#include "reports/cycle_diagnostics.h"
#include "reports/fishing_report.h"

namespace engine {
namespace {

core::Json point_json(const FishChoiceController::Point& point) { return core::Json::array({point.x, point.y}); }

// "(x, y)" as the log shows a point.
std::string point_text(const ReferencePoint& point) {
  return "(" + core::py_float_text(point.x) + ", " + core::py_float_text(point.y) + ")";
}

}  // namespace

void EngineFrameWork::probe_result(const Iteration& it) {
  core::Clock& clock = run_.clock;
  const double probe_at = clock.now();
  const cv::Mat& crop = run_.readers.read_choice_region(*run_.screen, it.box);
  const std::optional<vision::FishChoice> result = choice_vision_->find(crop);
  const double result_at = clock.now();
  const bool fresh = result_at - probe_at <= max_age_;
  const std::optional<FishChoiceController::Point> point =
      choice_ctrl_->step(result ? &*result : nullptr, result_at, fresh);

  run_.diagnostics->sample("result_probe", core::Json::array({result.has_value(), fresh}), result_at,
                           core::Json{{"matched", result.has_value()},
                                      {"fresh", fresh},
                                      {"result", result ? result->to_json() : core::Json(nullptr)},
                                      {"action", run_.fish_action},
                                      {"point", point ? point_json(*point) : core::Json(nullptr)}},
                           kProbeSamplePeriod);
  choice_next_ = result_at + kProbeInterval;

  if (result && !fresh && ++stale_sightings_ % kStaleProbeWarningEvery == 0) {
    // A probe slower than the frame age limit never answers the dialog; say so now and then.
    run_.log.warning("result dialog seen on a slow probe, not answered: slow_probes=%d probe_ms=%.1f",
                     {stale_sightings_, (result_at - probe_at) * 1000});
  }
  if (!result && fresh && choice_ctrl_->missing_since() &&
      result_at - *choice_ctrl_->missing_since() >= kDialogGoneSeconds) {
    pending_catch_.reset();
  }
  if (!result || !fresh) return;

  WindowsInput& mouse = *run_.mouse;
  if (game_in_front(it)) run_.diagnostics->result_snapshot(crop, result_at, probe_at);
  mouse.set_left(false);
  next_release_ = 0.0;
  choice_visible_until_ = result_at + kDialogShown;
  ctrl_->reset();
  vision_->reset();
  line_ctrl_->reset();
  if (point) answer_dialog(it, *result, *point);
}

void EngineFrameWork::answer_dialog(const Iteration& it, const vision::FishChoice& result,
                                    const FishChoiceController::Point& point) {
  const bool asked_again = pending_catch_.has_value();
  ReferencePoint target{point.x, point.y};
  if (result.inventory_full) {
    target = ReferencePoint{result.release.x, result.release.y};
    run_.diagnostics->emit("inventory_full", core::Json{{"bag", run_.side_tasks.bag_enabled()}});
    if (!asked_again) run_.side_tasks.inventory_full();
  }
  const std::string chosen = result.inventory_full ? "release" : run_.fish_action;
  if (!asked_again) pending_catch_ = run_.side_tasks.read_result(*run_.screen, it.box);

  WindowsInput& mouse = *run_.mouse;
  const bool allowed = input_allowed();
  const bool sent = allowed && mouse.click_result(target, it.box);
  const core::Json point_value = core::Json::array({target.x, target.y});
  if (!sent) {
    run_.log.info("RESULT_CLICK cancelled action=%s", {chosen});
    run_.diagnostics->emit("result_input", core::Json{{"action", chosen}, {"point", point_value}, {"sent", false}});
    // Only a changed client box leaves the run going with the dialog unanswered: ask again on
    // the next two agreeing sightings. Every other refusal ends the run.
    if (allowed && game_in_front(it) && mouse.capture_box(it.hwnd) != std::optional<platform::Box>(it.box)) {
      choice_ctrl_->rearm();
    }
    return;
  }
  next_release_ = run_.clock.now() + kResultRelease;
  run_.status->update(std::string(chosen == "keep" ? "Забираю рыбу" : "Отпускаю рыбу") + " — нажата кнопка результата");
  run_.log.info("RESULT_CLICK action=%s point=%s score=%.3f", {chosen, point_text(target), result.score});
  run_.report->result_selected(chosen);
  run_.diagnostics->emit(
      "result_input", core::Json{{"action", chosen}, {"point", point_value}, {"sent", true}, {"score", result.score}});
  core::Json event{{"action", chosen}};
  for (const auto& [key, value] : pending_catch_->items()) event[key] = value;
  pending_catch_.reset();
  run_.channel.emit("result", event);
}

std::optional<Observation> EngineFrameWork::observe(const Iteration& it) {
  core::Clock& clock = run_.clock;
  WindowsInput& mouse = *run_.mouse;
  Observation o;
  o.captured_at = clock.now();
  std::optional<vision::Detection> anchor;
  if (tracking_capture_ && o.captured_at >= vision_->cast_acquire_until()) {
    anchor = vision_->capture_anchor(o.captured_at);
  }
  o.frame = &run_.readers.read_game_frame(*run_.screen, it.box, anchor ? &*anchor : nullptr);
  o.grabbed_at = clock.now();
  if (!game_in_front(it)) {
    mouse.set_left(false);
    mouse.release_keys();
    run_.diagnostics->emit("frame_discarded", core::Json{{"reason", "focus_changed_during_capture"}});
    return std::nullopt;
  }
  o.recognized_at = clock.now();
  o.d = vision_->find(*o.frame);
  if (line_vision_ && o.d.phase == "hook" && clock.now() >= line_next_) read_line(o);

  o.decision_at = clock.now();
  o.frame_age = o.decision_at - o.captured_at;
  const std::optional<std::uint32_t> stamp = vision::wave_stamp_of(o.d.info);
  const vision::WaveFrameObservation wave = wave_clock_.observe(stamp, o.captured_at, o.d.phase);
  o.duplicate_wave = wave.duplicate;
  o.visual_age = wave.age;
  o.motion_age = o.frame_age + o.visual_age +
                 unseen_age_.observe(o.captured_at, o.d.phase == "hook" && stamp.has_value(), o.duplicate_wave);
  if (o.d.phase == "hook" && stamp) perf_->wave(o.duplicate_wave, o.visual_age);

  if (const std::optional<PerfFigures> figures =
          perf_->frame(o.recognized_at - o.captured_at, o.decision_at - o.recognized_at, o.decision_at)) {
    log_performance(*figures);
  }
  return o;
}

void EngineFrameWork::read_line(Observation& o) {
  o.line_observation = line_vision_->read(*o.frame, o.d);
  const bool close = o.line_observation &&
                     core::json_num(*o.line_observation, "current", 0.0) >= line_ctrl_->target() - kLineCloseMargin;
  const bool locked = o.line_observation && core::json_is_true(*o.line_observation, "locked");
  line_next_ = run_.clock.now() + (locked ? kLineLockedInterval : close ? kLineCloseInterval : kLineInterval);
  o.line_scanned = true;
}

void EngineFrameWork::log_performance(const PerfFigures& f) {
  run_.log.info("PERF frames=%d fps=%.1f capture_ms_p50=%.2f vision_ms_p50=%.2f total_ms_p95=%.2f",
                {f.frames, f.fps, f.capture_ms_p50, f.vision_ms_p50, f.total_ms_p95});
  run_.report->performance(core::Json{{"reader_fps", f.fps},
                                      {"capture_ms_p50", f.capture_ms_p50},
                                      {"vision_ms_p50", f.vision_ms_p50},
                                      {"total_ms_p95", f.total_ms_p95},
                                      {"wave_updates", f.wave_updates},
                                      {"wave_repeats", f.wave_repeats},
                                      {"max_unchanged_ms", f.max_unchanged_ms},
                                      {"dropped_ui_snapshots", run_.diagnostics->dropped_images()}});
}

}  // namespace engine
