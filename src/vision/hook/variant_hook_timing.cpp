#include "vision/hook/variant_hook_timing.h"

#include <algorithm>
#include <cmath>

#include "core/json.h"
#include "core/pynum.h"
#include "vision/hook/peak_fields.h"

namespace vision {
namespace {

constexpr double kConfirmationSeconds = 0.3;  // a wave must have read large this recently
constexpr double kMaxAgeCompensated = 0.045;  // seconds of frame age projected forward
constexpr double kMaxCompensationPixels = -6.0;

VariantHookTiming::Mode strategy_of(const std::string& mode) {
  if (mode == "baseline") return VariantHookTiming::Mode::baseline;
  if (mode == "end") return VariantHookTiming::Mode::end;
  if (mode == "peak") return VariantHookTiming::Mode::peak;
  return VariantHookTiming::Mode::onset;
}

bool within(double value, double low, double high) { return value >= low && value <= high; }

}  // namespace

VariantHookTiming::VariantHookTiming(core::Json cfg)
    : HookTiming(std::move(cfg)),
      mode_text_(core::json_str(this->cfg(), "variant_mode", "baseline")),
      strategy_(strategy_of(mode_text_)),
      wait_seconds_(core::json_num(this->cfg(), "variant_wait_seconds", 0.0)),
      bridge_empty_geometry_(core::json_truthy_or(this->cfg(), "peak_bridge_empty_geometry", false)),
      early_pixels_(core::json_num(this->cfg(), "peak_window_early_pixels", 2.0)),
      adapt_to_sample_gap_(core::json_truthy_or(this->cfg(), "peak_adapt_to_sample_gap", false)) {
  reset();
}

void VariantHookTiming::clear_track() {
  HookTiming::clear_track();
  track_.reset();
  motion_.reset();
}

void VariantHookTiming::on_phase(std::string_view phase, double now) {
  if (strategy_ == Mode::baseline) return;
  const auto casting = [](std::string_view p) { return p == "cast" || p == "cast_power"; };
  if (casting(phase) && !casting(last_phase_)) {
    wait_until_.reset();
    cast_at_.reset();
    clear_track();
  }
  if (phase == "reel" || phase == "result") {
    wait_until_.reset();
    cast_at_.reset();
  }
  if (phase == "hook" && !wait_until_) wait_until_ = now + wait_seconds_;
  if (phase != "unknown") last_phase_ = phase;
}

void VariantHookTiming::cast_sent(double now, std::string_view) {
  clear_track();
  cast_at_ = now;
  wait_until_ = now + wait_seconds_;
}

double VariantHookTiming::remaining_wait(double now) const { return std::max(0.0, wait_until_.value_or(now) - now); }

bool VariantHookTiming::_large(const core::Json& peak) const { return core::json_is_true(peak, "large_wave"); }

double VariantHookTiming::_target(const core::Json& peak) const {
  switch (strategy_) {
    case Mode::end:
      return peak_fields::number(peak, "exit_distance");
    case Mode::peak:
      return peak_fields::apex_distance(peak);
    default:
      return peak_fields::number(peak, "onset_distance");
  }
}

std::string_view VariantHookTiming::step(const Detection& d, double now, double frame_age) {
  if (strategy_ == Mode::baseline) return HookTiming::step(d, now, frame_age);
  click_at_.reset();
  on_phase(d.phase, now);
  if (frame_age > settings().max_frame_age_seconds || d.phase != "hook" || d.info.empty() ||
      remaining_wait(now) > 0.0) {
    clear_track();
    return kHookRelease;
  }
  const double visible_at = now - std::max(0.0, frame_age);
  const std::optional<double> velocity = motion_.observe(core::json_find(d.info, "wave_profile"), visible_at);
  static const core::Json kNoPeaks = core::Json::array();
  const core::Json* peaks = core::json_find(d.info, "peaks");
  const HookTrack* track = _select(peaks ? *peaks : kNoPeaks, visible_at);

  if (track == nullptr || track->fired || now - last_attempt() < settings().hook_cooldown_seconds) return kHookRelease;
  if (visible_at - track->confirmed_at > kConfirmationSeconds) return kHookRelease;
  if (settings().require_distinct_shade && !core::json_truthy(track->shade_ok)) return kHookRelease;

  const double compensation = capture_compensation(velocity, frame_age);
  const core::Json& peak = track->peak;
  const double target = _target(peak);
  const double projected = target + compensation;
  const double center = peak_fields::number(peak, "distance") + compensation;
  const double onset = peak_fields::number(peak, "onset_distance") + compensation;
  const double tail = peak_fields::number(peak, "exit_distance") + compensation;
  if (!ready(*track, projected, center, onset, tail)) return kHookRelease;

  track_->fired = true;
  mark_click(now);
  write_click_details(*track_, now, frame_age, velocity, compensation, target, projected);
  return kHookClick;
}

double VariantHookTiming::capture_compensation(std::optional<double> velocity, double frame_age) {
  // Adding 0.0 turns a negative zero (no speed and a negative age) into 0.0.
  return core::clamp_low_wins(velocity.value_or(0.0) * std::min(frame_age, kMaxAgeCompensated), kMaxCompensationPixels,
                              0.0) +
         0.0;
}

bool VariantHookTiming::ready(const HookTrack& track, double projected, double center, double onset,
                              double tail) const {
  // The previous matched frame still saw the target right of the needle.
  const auto crossed = [&] { return track.previous && _target(*track.previous) > 0.0; };
  switch (strategy_) {
    case Mode::end:
      return within(projected, 0.0, 6.0) && onset < 0.0 && center < 1.0;
    case Mode::peak: {
      double early = early_pixels_;
      if (adapt_to_sample_gap_ && track.previous && peak_fields::apex_distance(track.peak) < 0.0) {
        // Reach as far before the needle as the wave moved between the two samples, plus one.
        const double observed =
            std::fabs(peak_fields::number(track.peak, "distance") - peak_fields::number(*track.previous, "distance"));
        early = std::min(8.0, std::max(early, observed + 1.0));
      }
      return (within(projected, -8.0, early) || (crossed() && within(projected, -10.0, 0.0))) && onset <= 0.0 &&
             0.0 <= tail;
    }
    default:
      return (within(projected, -3.0, 0.0) || (crossed() && within(projected, -18.0, 0.0))) && center >= 3.0;
  }
}

void VariantHookTiming::write_click_details(const HookTrack& track, double now, double frame_age,
                                            std::optional<double> velocity, double compensation, double target,
                                            double projected) {
  using peak_fields::rounded;
  const core::Json& peak = track.peak;
  core::Json d = core::Json::object();
  d["method"] = "tracked_large_wave_" + mode_text_;
  d["position"] = mode_text_;
  d["input"] = "left_click_only";
  d["planned_delay_ms"] = 0.0;
  d["track_id"] = track.id;
  d["frame_age_ms"] = rounded(frame_age * 1000.0, 2);
  d["velocity"] = peak_fields::number_or_null(velocity);
  d["motion_correlation"] = rounded(motion_.quality(), 4);
  d["capture_compensation_px"] = rounded(compensation, 3);
  d["target_distance"] = rounded(target, 3);
  d["projected_distance"] = rounded(projected, 3);
  d["onset_distance"] = peak.at("onset_distance");
  d["exit_distance"] = peak.at("exit_distance");
  d["apex_distance"] = core::json_member_or_null(peak, "apex_distance");
  d["height"] = peak.at("height");
  d["confirmed_large_height"] = track.max_height;
  d["width"] = peak.at("width");
  d["confirmed_size_method"] = track.confirmed_size_method;
  d["confirmed_height_ratio"] = track.confirmed_height_ratio;
  d["height_ratio"] = core::json_member_or_null(peak, "height_ratio");
  d["small_pulse_height"] = core::json_member_or_null(peak, "small_pulse_height");
  d["size_method"] = core::json_member_or_null(peak, "size_method");
  d["wait_seconds"] = wait_seconds_;
  d["seconds_since_cast"] = cast_at_ ? rounded(now - *cast_at_, 3) : core::Json(nullptr);
  d["shade_filter"] = settings().require_distinct_shade;
  d["shade_ok"] = track.shade_ok;
  d["shade_ratio"] = core::json_member_or_null(peak, "shade_ratio");
  details_ = std::move(d);
}

}  // namespace vision
