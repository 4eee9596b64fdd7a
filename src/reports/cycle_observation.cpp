// The per-frame observation records of the cycle diagnostics: what the engine saw for a frame and
// why it acted, waited or skipped, thinned out by the recorder's per-kind rate limit.
#include "core/errors.h"
#include "core/json.h"
#include "core/pynum.h"
#include "reports/cycle_diagnostics.h"
#include "vision/detection.h"

namespace reports {
namespace {

const core::Json& empty_map() {
  static const core::Json empty = core::Json::object();
  return empty;
}

double round3(double x) { return core::round_places(x, 3); }

const core::Json& controller_cfg(const ControlView& ctrl) {
  if (!ctrl.cfg || !ctrl.cfg->is_object())
    throw core::CodedError("diagnostics_input", "controller configuration missing");
  return *ctrl.cfg;
}

// Entries the records cannot do without: a missing one is a fault of the records' input.
const core::Json& required(const core::Json& cfg, std::string_view key) {
  return core::json_required(cfg, key, [](std::string_view name, const core::Json*) {
    return core::CodedError("diagnostics_input", "configuration has no " + std::string(name));
  });
}

double required_number(const core::Json& map, std::string_view key, std::string_view what) {
  return core::json_required_num(map, key, [what](std::string_view name, const core::Json*) {
    return core::CodedError("diagnostics_input", std::string(what) + " has no number " + std::string(name));
  });
}

core::Json optional_number(const std::optional<double>& value) { return value ? core::Json(*value) : core::Json(); }

// Sets `key` in place when present, else appends it.
void put(core::Json& map, const std::string& key, core::Json value) { map[key] = std::move(value); }

}  // namespace

void CycleDiagnostics::observe(const vision::Detection& detection, double now, double capture_age, double motion_age,
                               std::string_view action, const core::Json& hook, const ControlView& ctrl, bool held,
                               bool duplicate, const cv::Mat* frame, const vision::Detection* spot,
                               const core::Json* reel_diagnostic, const core::Json* vision_diagnostic) {
  const core::Json& info = (detection.info.is_object() && !detection.info.empty()) ? detection.info : empty_map();
  const std::string& phase = detection.phase;

  if (vision_diagnostic && vision_diagnostic->is_object() && !vision_diagnostic->empty()) {
    core::Json key = core::Json::array({core::json_member_or_null(*vision_diagnostic, "search_scope"),
                                        core::json_member_or_null(*vision_diagnostic, "reason")});
    if (sample_due("hud_search", key, now, 0.5)) {
      core::Json data = *vision_diagnostic;
      put(data, "phase", phase);
      put(data, "score", detection.score);
      emit_sampled("hud_search", now, std::move(data));
    }
  }

  const double score4 = core::round_places(detection.score, 4);
  {
    core::Json key = core::Json::array(
        {phase, core::json_member_or_null(info, "candidate"), core::json_member_or_null(info, "reason")});
    if (sample_due("phase", key, now, 2.0)) {
      emit_sampled("phase", now,
                   core::Json{{"phase", phase},
                              {"score", score4},
                              {"candidate", core::json_member_or_null(info, "candidate")},
                              {"recognition_reason", core::json_member_or_null(info, "reason")},
                              {"anchor", core::Json::array({detection.x, detection.y})}});
    }
  }

  auto base = [&] {
    return core::Json{{"phase", phase},
                      {"score", score4},
                      {"action", std::string(action)},
                      {"capture_age_ms", round3(capture_age * 1000.0)},
                      {"motion_age_ms", round3(motion_age * 1000.0)},
                      {"duplicate_wave", duplicate},
                      {"mouse_held", held}};
  };

  if (phase == "hook") {
    if (!hook.is_object()) throw core::CodedError("diagnostics_input", "hook explanation is not a map");
    std::optional<std::string> replaced_reason;
    if (duplicate) {
      double max_age = required_number(controller_cfg(ctrl), "max_frame_age_seconds", "configuration");
      replaced_reason = motion_age <= max_age ? "duplicate_visual_frame" : "stale_visual_frame";
    }
    core::Json reason = replaced_reason ? core::Json(*replaced_reason) : core::json_member_or_null(hook, "reason");
    core::Json key = core::Json::array({reason, core::json_member_or_null(hook, "track_id")});
    if (sample_due("hook_scan", key, now, 0.2)) {
      core::Json data = base();
      for (const auto& [name, value] : hook.items()) data[name] = value;
      if (replaced_reason) put(data, "reason", *replaced_reason);
      const core::Json* peaks = core::json_find(info, "peaks");
      put(data, "peaks", peaks ? *peaks : core::Json::array());
      put(data, "needle_center", core::json_member_or_null(info, "needle_center"));
      emit_sampled("hook_scan", now, std::move(data));
    }
  } else if (phase == "cast_power") {
    const core::Json& cfg = controller_cfg(ctrl);
    const core::Json& auto_cast = required(cfg, "auto_cast");
    std::string reason = action == "cast_click"          ? "cast_selected"
                         : !core::json_truthy(auto_cast) ? "auto_cast_disabled"
                         : ctrl.cast_power_clicked       ? "cast_already_clicked"
                                                         : "waiting_for_green_ring";
    const core::Json* ring = core::json_find(info, "green_ring");
    bool green_ring = ring && core::json_truthy(*ring);
    core::Json key = core::Json::array({reason, green_ring});
    if (sample_due("cast_scan", key, now, 0.2)) {
      core::Json data = base();
      data["green_ring"] = green_ring;
      data["green_sectors"] = core::json_member_or_null(info, "green_sectors");
      data["circle"] = info;
      data["cast_power_clicked"] = ctrl.cast_power_clicked;
      data["auto_cast"] = auto_cast;
      data["green_off_since"] = optional_number(ctrl.cast_dark_since);
      data["seconds_since_last_cast"] = round3(now - ctrl.last_cast);
      data["reason"] = reason;
      emit_sampled("cast_scan", now, std::move(data));
    }
  } else if (phase == "cast") {
    const core::Json& cfg = controller_cfg(ctrl);
    const core::Json& auto_cast = required(cfg, "auto_cast");
    const core::Json* aim = core::json_find(info, "aim_color");
    core::Json aim_color = aim ? *aim : core::Json("unknown");
    const core::Json* ready = core::json_find(info, "cast_ready");
    bool cast_ready = ready && core::json_truthy(*ready);
    std::string reason = !core::json_truthy(auto_cast)                   ? "auto_cast_disabled"
                         : action == "cast_click"                        ? "cast_selected"
                         : (aim_color.is_string() && aim_color == "red") ? "red_aim_blocks_cast"
                         : !cast_ready                                   ? "waiting_for_white_aim"
                         : ctrl.cast_ready_clicked                       ? "cast_already_clicked"
                                                                         : "confirming_white_aim";
    core::Json key = core::Json::array({reason, aim_color});
    if (sample_due("cast_scan", key, now, 0.25)) {
      core::Json data = base();
      data["auto_cast"] = auto_cast;
      data["seconds_in_phase"] = round3(now - ctrl.phase_since);
      data["seconds_since_last_cast"] = round3(now - ctrl.last_cast);
      data["aim_color"] = aim_color;
      data["cast_ready"] = cast_ready;
      data["cast_ready_clicked"] = ctrl.cast_ready_clicked;
      data["circle"] = info;
      data["reason"] = reason;
      emit_sampled("cast_scan", now, std::move(data));
    }
  } else if (phase == "reel") {
    std::string reason = info.empty() ? "fish_or_bar_not_recognized" : "valid_reel_geometry";
    core::Json key = core::Json::array({reason, std::string(action)});
    if (sample_due("reel_control", key, now, 0.1)) {
      core::Json data = base();
      data["fish"] = core::json_member_or_null(info, "fish");
      data["bar"] = core::json_member_or_null(info, "bar");
      data["error"] = core::json_member_or_null(info, "error");
      data["bar_score"] = core::json_member_or_null(info, "bar_score");
      data["fish_velocity"] = ctrl.fish_v;
      data["bar_velocity"] = ctrl.bar_v;
      data["vision"] = info;
      data["vision_detail"] = reel_diagnostic ? *reel_diagnostic : core::Json();
      data["steering"] = ctrl.reel_control_details ? *ctrl.reel_control_details : core::Json::object();
      data["reason"] = reason;
      emit_sampled("reel_control", now, std::move(data));
    }
  } else {
    core::Json candidate = core::json_member_or_null(info, "candidate");
    const core::Json* why = core::json_find(info, "reason");
    core::Json reason = why ? *why : core::Json("phase_unknown");
    core::Json key = core::Json::array({candidate, reason});
    if (sample_due("recognition", key, now, 0.5)) {
      core::Json data = base();
      data["candidate"] = candidate;
      data["reason"] = reason;
      emit_sampled("recognition", now, std::move(data));
    }
  }

  snapshot(phase, frame, spot, now, false, now - capture_age);
  capture_followups(frame, spot, now, now - capture_age);
}

void CycleDiagnostics::line_read(const core::Json& observation, const LineLockView& controller, double now, bool fresh,
                                 bool requested, const core::Json* vision_detail) {
  const bool present = !observation.is_null();
  const core::Json* locked = present ? core::json_find(observation, "locked") : nullptr;
  std::string reason;
  if (!present) reason = "line_ocr_not_recognized";
  else if (!fresh) reason = "stale_line_frame";
  else if (locked && core::json_truthy(*locked)) reason = "line_already_locked";
  else if (requested) reason = "r_selected";
  else if (controller.target > required_number(observation, "maximum", "line observation") + 0.05)
    reason = "target_exceeds_maximum";
  else if (required_number(observation, "current", "line observation") > controller.target + 0.101)
    reason = "target_already_passed";
  else if (controller.sent_at) reason = "r_sent_waiting_for_lock_confirmation";
  else reason = "waiting_for_target_length";

  core::Json key = core::Json::array({reason, locked ? *locked : core::Json()});
  if (!sample_due("line_read", key, now, 0.2)) return;
  emit_sampled("line_read", now,
               core::Json{{"observation", observation},
                          {"target", controller.target},
                          {"fresh", fresh},
                          {"requested", requested},
                          {"reason", reason},
                          {"message", controller.message},
                          {"previous", controller.previous ? *controller.previous : core::Json()},
                          {"r_sent_at", optional_number(controller.sent_at)},
                          {"vision_detail", vision_detail ? *vision_detail : core::Json()}});
}

}  // namespace reports
