// The control half of an active iteration: the last stop test, the decision, the hook explanation,
// the line-lock key, the attempt outcome, the timed and forced releases, the hook, cast, hold or
// release action, the diagnostics sample and the status and "phase" notices.
#include <algorithm>
#include <string>

#include "core/clock.h"
#include "core/json.h"
#include "core/log.h"
#include "core/pynum.h"
#include "core/run_channel.h"
#include "engine/control/hook_timer.h"
#include "engine/frame/frame_work_impl.h"
#include "engine/frame/hook_sequence.h"
#include "engine/frame/status_text.h"
#include "engine/input/windows_input.h"
#include "engine/run/attempt_monitor.h"
#include "engine/run/console.h"
#include "engine/run/engine_constants.h"
#include "engine/run/log_text.h"
#include "engine/run/status_line.h"
#include "reports/cycle_diagnostics.h"
#include "reports/fishing_report.h"
#include "reports/redacted_formats.h"

namespace engine {
namespace {

const char* outcome_text(const std::string& outcome) {
  return outcome == "reel_observed" ? "После подсечки обнаружен переход к вытягиванию; улов ещё не подтверждён."
                                    : "За 5 секунд после нажатия переход к вытягиванию не подтверждён.";
}

}  // namespace

IterationEnd EngineFrameWork::control(const Iteration& it, const Observation& o) {
  WindowsInput& mouse = *run_.mouse;
  if (mouse.done.is_set() || mouse.emergency_pressed()) return IterationEnd::leave;

  const Action action =
      o.duplicate_wave && o.motion_age <= max_age_ ? Action::release : ctrl_->step(o.d, o.decision_at, o.motion_age);
  const core::Json hook_diagnostic =
      ctrl_->hook_experiment().explain(o.d, o.decision_at, o.motion_age, action_text(action));
  if (o.line_scanned || o.d.phase != "hook") line_lock(it, o);
  attempt_outcome(it, o);

  if (next_release_ != 0.0 && o.decision_at >= next_release_) {
    mouse.set_left(false);
    next_release_ = 0.0;
  }
  if (o.frame_age > max_age_ || o.d.phase == "unknown" || (o.d.phase == "reel" && action == Action::release)) {
    mouse.set_left(false);
    next_release_ = 0.0;
  }
  bool cast_sent = false;
  switch (action) {
    case Action::hook_plan:
    case Action::hook_click:
      hook_click(it, o, action);
      break;
    case Action::cast_click:
      cast_sent = cast_click(it, o);
      break;
    case Action::hold:
      mouse.set_left(true);
      next_release_ = 0.0;
      break;
    case Action::release:
      if (next_release_ == 0.0) mouse.set_left(false);
      break;
  }

  const reports::ControlView view = ctrl_->view();
  run_.diagnostics->observe(o.d, o.decision_at, o.frame_age, o.motion_age, action_text(action), hook_diagnostic, view,
                            mouse.held(), o.duplicate_wave, picture(it, o), spot(o), &vision_->reel_diagnostic(),
                            &vision_->last_diagnostic());
  notices(it, o, hook_diagnostic);
  watch_cast_stall(o, cast_sent);
  return IterationEnd::paced;
}

void EngineFrameWork::watch_cast_stall(const Observation& o, bool cast_sent) {
  // With automatic casting off the player casts; a ready picture then waits for them.
  const bool ready = auto_cast_ && o.frame_age <= max_age_ && o.d.phase == "cast" &&
                     core::json_truthy_or(o.d.info, "cast_ready", false) &&
                     core::json_str(o.d.info, "aim_color") == "white";
  const std::optional<double> since = cast_stall_.since();
  if (!cast_stall_.observe(ready, cast_sent, o.decision_at)) return;
  const reports::ControlView view = ctrl_->view();
  run_.log.warning(
      "CAST_STALL ready to cast for %.1f s without a cast: phase=%s cast_ready_clicked=%s cast_power_clicked=%s "
      "last_cast_age=%.1f; the cycle starts afresh",
      {o.decision_at - since.value_or(o.decision_at), std::string(phase_text(ctrl_->phase())),
       text_form(core::Json(view.cast_ready_clicked)), text_form(core::Json(view.cast_power_clicked)),
       o.decision_at - view.last_cast});
  start_afresh();
}

void EngineFrameWork::line_lock(const Iteration& it, const Observation& o) {
  const bool fresh = o.frame_age <= max_age_;
  const core::Json* observation = o.line_observation ? &*o.line_observation : nullptr;
  const bool lock = line_ctrl_->step(observation, o.decision_at, fresh, o.d.phase);
  const core::Json observation_value = observation != nullptr ? *observation : core::Json(nullptr);
  if (o.line_scanned) {
    run_.diagnostics->line_read(observation_value, line_ctrl_->view(), o.decision_at, fresh, lock,
                                line_vision_->last_diagnostic());
  }
  if (lock) {
    const bool sent = input_allowed() && run_.mouse->tap_key(kLockKey);
    if (!sent) line_ctrl_->tap_undelivered();
    run_.log.info(
        "LINE_LOCK_R sent=%s target=%s observation=%s",
        {text_form(core::Json(sent)), text_form(core::Json(line_ctrl_->target())), text_form(observation_value)});
    run_.diagnostics->emit("line_r_input", core::Json{{"sent", sent},
                                                      {"target", line_ctrl_->target()},
                                                      {"observation", observation_value},
                                                      {"capture_monotonic", o.captured_at},
                                                      {"decision_monotonic", o.decision_at}});
    run_.diagnostics->snapshot("line_r", picture(it, o), &o.d, o.decision_at, true, o.captured_at);
    run_.console.line(sent ? line_ctrl_->message() : "R отменена: остановка или смена фокуса");
  }
  if (o.line_scanned) {
    run_.channel.emit("line", core::Json{{"observation", observation_value}, {"target", line_ctrl_->target()}});
  }
}

void EngineFrameWork::attempt_outcome(const Iteration& it, const Observation& o) {
  const bool fresh = o.motion_age <= max_age_;
  const std::optional<std::string> outcome =
      fresh ? run_.monitor->observe(o.d, o.decision_at) : std::optional<std::string>();
  run_.report->observe(o.d.phase, o.d.phase == "reel" && !o.d.info.empty(), o.decision_at, fresh);
  if (!outcome) return;
  run_.console.line("[" + time_of_day() + "] " + outcome_text(*outcome));
  run_.log.info("HOOK_OBSERVATION %s", {*outcome});
  run_.diagnostics->emit("hook_outcome", core::Json{{"outcome", *outcome}, {"monotonic", o.decision_at}});
  run_.diagnostics->snapshot("outcome_" + *outcome, picture(it, o), spot(o), o.decision_at, true, o.captured_at);
  run_.channel.emit("outcome", core::Json{{"outcome", *outcome}});
}

void EngineFrameWork::hook_click(const Iteration& it, const Observation& o, Action action) {
  WindowsInput& mouse = *run_.mouse;
  core::Clock& clock = run_.clock;
  const double click_at = action == Action::hook_plan ? ctrl_->hook_at().value_or(clock.now()) : clock.now();
  const platform::WindowId hwnd = it.hwnd;
  const auto can_continue = [&mouse, hwnd] {
    return !mouse.done.is_set() && !mouse.input_blocked() && !mouse.emergency_pressed() &&
           mouse.u.desktop.foreground_window() == hwnd;
  };
  const std::optional<core::Json> sequence = perform_hook_sequence(mouse, click_at, can_continue, clock);
  const double sent_at = clock.now();
  if (!sequence) {
    next_release_ = 0.0;
    mouse.set_left(false);
    run_.log.info("hook_peak_click cancelled");
    run_.diagnostics->emit("hook_input", core::Json{{"sent", false}, {"reason", "input_guard_or_send_rejected"}});
    return;
  }
  unseen_age_.press_sent(action == Action::hook_plan ? std::max(o.decision_at, click_at) : o.decision_at, sent_at);
  next_release_ = clock.now() + HOOK_CLICK_SECONDS;
  run_.monitor->arm(clock.now());
  vision_->note_hook_sent(clock.now());
  HookTimer& timer = ctrl_->hook_experiment();
  timer.observe_timing(*sequence);
  run_.channel.emit("attempt", core::Json::object());
  core::Json detail = ctrl_->last_hook_details();
  if (!detail.is_object()) detail = core::Json::object();
  for (const auto& [key, value] : sequence->items()) detail[key] = value;
  run_.report->attempt(clock.now(), detail, o.d.info);
  const long long attempt_id = run_.report->next_id() - 1;
  run_.diagnostics->hook_sent(clock.now(), attempt_id);
  run_.diagnostics->emit("hook_input", core::Json{{"sent", true},
                                                  {"attempt_id", attempt_id},
                                                  {"details", detail},
                                                  {"capture_monotonic", o.captured_at},
                                                  {"decision_monotonic", o.decision_at},
                                                  {"grabbed_monotonic", o.grabbed_at},
                                                  {"sent_monotonic", sent_at}});
  run_.diagnostics->snapshot("hook_click", picture(it, o), &o.d, clock.now(), true, o.captured_at, attempt_id);
  run_.log.info(reports::kHookClickFormat, {o.d.score, text_form(o.d.info), text_form(detail)});
  run_.console.line("[" + time_of_day() + "] Вершина крупной волны → ЛКМ: " + text_form(detail));
}

bool EngineFrameWork::cast_click(const Iteration& it, const Observation& o) {
  WindowsInput& mouse = *run_.mouse;
  core::Clock& clock = run_.clock;
  mouse.set_left(false);
  const bool sent = mouse.press_for(CAST_CLICK_SECONDS);
  const double after = clock.now();
  run_.diagnostics->emit("cast_input",
                         core::Json{{"sent", sent},
                                    {"phase", o.d.phase},
                                    {"score", o.d.score},
                                    {"green", o.d.info},
                                    {"aim_color", core::json_member_or_null(o.d.info, "aim_color")},
                                    {"cast_ready", core::json_member_or_null(o.d.info, "cast_ready")},
                                    {"capture_monotonic", o.captured_at},
                                    {"decision_monotonic", o.decision_at},
                                    {"capture_age_at_send_ms", core::round_places((after - o.captured_at) * 1000, 3)}});
  run_.diagnostics->snapshot("cast_input", picture(it, o), &o.d, clock.now(), true, o.captured_at);
  if (!sent) {
    ctrl_->cast_click_undelivered(o.d.phase);
    return false;
  }
  ctrl_->hook_experiment().cast_sent(clock.now(), o.d.phase);
  vision_->note_cast_sent(clock.now(), o.d.phase);
  next_release_ = clock.now() + CAST_CLICK_SECONDS;
  const core::Json detail = core::Json::object();
  const std::string action(action_text(Action::cast_click));
  run_.log.info(reports::kActionClickFormat, {action, o.d.score, text_form(o.d.info), text_form(detail)});
  run_.console.line("[" + time_of_day() + "] " + action + ": " + text_form(o.d.info) + " timing=" + text_form(detail));
  return true;
}

void EngineFrameWork::notices(const Iteration& it, const Observation& o, const core::Json& hook_diagnostic) {
  if (!notice_.due(it.started)) return;
  const std::string message =
      status_message(StatusInputs{o.d, hook_diagnostic, require_distinct_shade_, line_ctrl_->target(),
                                  line_ctrl_->message(), o.frame_age, max_age_});
  run_.status->update(kStatusPrefix + message + kStatusSuffix);
  run_.channel.emit("phase", core::Json{{"phase", o.d.phase},
                                        {"stale", o.frame_age > max_age_},
                                        {"progress", core::json_member_or_null(o.d.info, "progress")}});
}

const cv::Mat* EngineFrameWork::picture(const Iteration& it, const Observation& o) const {
  return game_in_front(it) ? o.frame : nullptr;
}

const vision::Detection* EngineFrameWork::spot(const Observation& o) const {
  return o.d.phase == "unknown" ? vision_->anchor() : &o.d;
}

}  // namespace engine
