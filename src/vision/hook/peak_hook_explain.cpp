// The per-frame diagnostic map of the peak hook timer: what it saw and why it did or did not click.
#include <algorithm>

#include "core/json.h"
#include "vision/hook/peak_fields.h"
#include "vision/hook/peak_hook_timing.h"

namespace vision {
namespace {

constexpr double kConfirmationSeconds = 0.3;

double visible_time(double now, double frame_age) { return now - std::max(0.0, frame_age); }

}  // namespace

std::string_view PeakHookTiming::reason(const Detection& d, double now, double frame_age, std::string_view action,
                                        const core::Json& peaks, long long large_peaks) const {
  if (is_click_action(action)) return "click_selected";
  if (frame_age > settings().max_frame_age_seconds) return "stale_frame";
  if (d.phase != "hook") return "not_hook_phase";
  if (remaining_wait(now) > 0.0) return "post_cast_wait";
  if (peaks.empty()) return "no_wave_geometry";
  const std::optional<HookTrack>& t = track();
  if (!t) {
    if (large_peaks == 0) return "size_filter_rejected";
    // Judged on the raw verdicts of the reader, not on the size rule of this timer.
    if (settings().require_distinct_shade && std::none_of(peaks.begin(), peaks.end(), [](const core::Json& p) {
          return core::json_is_true(p, "large_wave") && core::json_is_true(p, "shade_ok");
        }))
      return "shade_filter_rejected";
    return "no_matching_large_track";
  }
  if (t->fired) return "wave_already_clicked";
  if (now - last_attempt() < settings().hook_cooldown_seconds) return "hook_cooldown";
  if (visible_time(now, frame_age) - t->confirmed_at > kConfirmationSeconds) return "large_confirmation_expired";
  if (settings().require_distinct_shade && !core::json_truthy(t->shade_ok)) return "shade_filter_rejected";
  return strategy() == Mode::peak ? "waiting_for_late_wave_window" : "waiting_for_peak_window";
}

core::Json PeakHookTiming::explain(const Detection& d, double now, double frame_age, std::string_view action) const {
  static const core::Json kNoPeaks = core::Json::array();
  const core::Json* listed = d.info.empty() ? nullptr : core::json_find(d.info, "peaks");
  const core::Json& peaks = listed != nullptr && listed->is_array() ? *listed : kNoPeaks;
  const std::optional<HookTrack>& t = track();
  const long long large_peaks =
      std::count_if(peaks.begin(), peaks.end(), [this](const core::Json& p) { return _large(p); });

  using peak_fields::rounded;
  core::Json m = core::Json::object();
  m["mode"] = mode();
  m["action"] = action;
  m["track_id"] = t ? core::Json(t->id) : core::Json(nullptr);
  m["frame_age_ms"] = rounded(frame_age * 1000.0, 3);
  m["visible_peaks"] = peaks.size();
  m["large_peaks"] = large_peaks;
  m["fish_size"] = fish_size_;
  m["velocity"] = peak_fields::number_or_null(motion().velocity());
  m["motion_correlation"] = rounded(motion().quality(), 4);
  m["reason"] = reason(d, now, frame_age, action, peaks, large_peaks);
  if (!t) return m;

  const core::Json& peak = t->peak;
  m["target_distance"] = _target(peak);
  m["apex_distance"] = core::json_member_or_null(peak, "apex_distance");
  m["onset_distance"] = peak.at("onset_distance");
  m["exit_distance"] = peak.at("exit_distance");
  m["current_height"] = peak.at("height");
  m["confirmed_large_height"] = t->max_height;
  m["width"] = peak.at("width");
  m["currently_large"] = core::json_member_or_null(peak, "large_wave");
  m["confirmed_age_ms"] = rounded((visible_time(now, frame_age) - t->confirmed_at) * 1000.0, 3);
  return m;
}

}  // namespace vision
