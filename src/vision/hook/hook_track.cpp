// Track selection of the tracking hook timer: which valid peak continues the followed wave, and
// which large wave starts a new track.
#include <cmath>

#include "core/json.h"
#include "vision/hook/peak_fields.h"
#include "vision/hook/variant_hook_timing.h"

namespace vision {
namespace {

constexpr double kTrackGapSeconds = 0.18;      // longest gap between two matched frames
constexpr double kToleranceKnownSpeed = 10.0;  // pixels around the expected position
constexpr double kToleranceUnknownSpeed = 18.0;
constexpr double kLeastRightwardPixels = 6.0;  // a wave never moves right by more than this
constexpr double kLeastTailPixels = -6.0;      // a new wave's trailing end may have passed this far
constexpr double kLeastValidWidth = 14.0;

}  // namespace

core::Json HookTrack::to_json() const {
  core::Json j = core::Json::object();
  j["id"] = id;
  j["peak"] = peak;
  j["at"] = at;
  j["previous"] = previous ? *previous : core::Json(nullptr);
  j["previous_at"] = peak_fields::number_or_null(previous_at);
  j["fired"] = fired;
  j["confirmed_at"] = confirmed_at;
  j["max_height"] = max_height;
  j["confirmed_size_method"] = confirmed_size_method;
  j["confirmed_height_ratio"] = confirmed_height_ratio;
  j["shade_ok"] = shade_ok;
  return j;
}

bool VariantHookTiming::valid_geometry(const core::Json& peak) const {
  for (const char* key : {"distance", "height", "width", "onset_distance", "exit_distance"})
    if (!peak_fields::finite_number(peak, key)) return false;
  return peak_fields::number(peak, "width") >= kLeastValidWidth &&
         peak_fields::number(peak, "height") >= settings().wave_min_height;
}

const HookTrack* VariantHookTiming::_select(const core::Json& peaks, double visible_at) {
  valid_.clear();
  if (peaks.is_array())
    for (const core::Json& p : peaks)
      if (valid_geometry(p)) valid_.push_back(&p);

  // Frames that briefly lose the wave geometry keep the track without acting on it.
  if (bridge_empty_geometry_ && track_ && valid_.empty()) {
    const double gap = visible_at - track_->at;
    if (gap > 0.0 && gap <= kTrackGapSeconds) return nullptr;
  }

  if (track_) {
    const double gap = visible_at - track_->at;
    const double last = peak_fields::number(track_->peak, "distance");
    const std::optional<double> velocity = motion_.velocity();
    const double expected = velocity ? last + *velocity * gap : last;
    const double tolerance = velocity ? kToleranceKnownSpeed : kToleranceUnknownSpeed;
    const core::Json* match = nullptr;
    double match_error = 0.0;
    for (const core::Json* p : valid_) {
      const double distance = peak_fields::number(*p, "distance");
      const double error = std::fabs(distance - expected);
      if (error > tolerance || distance > last + kLeastRightwardPixels) continue;
      if (match == nullptr || error < match_error) {
        match = p;
        match_error = error;
      }
    }
    if (gap > 0.0 && gap <= kTrackGapSeconds && match != nullptr) {
      HookTrack& t = *track_;
      t.previous = std::move(t.peak);
      t.previous_at = t.at;
      t.peak = *match;
      t.at = visible_at;
      if (_large(t.peak)) {
        t.confirmed_at = visible_at;
        const core::Json& height = t.peak.at("height");
        if (height.get<double>() > t.max_height.get<double>()) t.max_height = height;
        t.confirmed_size_method = core::json_member_or_null(t.peak, "size_method");
        t.confirmed_height_ratio = core::json_member_or_null(t.peak, "height_ratio");
        if (!core::json_truthy(t.shade_ok)) {
          const core::Json* shade_ok = core::json_find(t.peak, "shade_ok");
          t.shade_ok = shade_ok ? *shade_ok : core::Json(false);
        }
      }
      return &t;
    }
    track_.reset();
  }

  // A new track: the large wave whose target lies nearest the needle (the first among equals).
  const core::Json* chosen = nullptr;
  double chosen_target = 0.0;
  for (const core::Json* p : valid_) {
    if (!_large(*p) || !(peak_fields::number(*p, "exit_distance") >= kLeastTailPixels)) continue;
    if (settings().require_distinct_shade && !core::json_is_true(*p, "shade_ok")) continue;
    const double target = std::fabs(_target(*p));
    if (chosen == nullptr || target < chosen_target) {
      chosen = p;
      chosen_target = target;
    }
  }
  if (chosen == nullptr) return nullptr;

  HookTrack t;
  t.id = ++track_serial_;
  t.peak = *chosen;
  t.at = visible_at;
  t.confirmed_at = visible_at;
  t.max_height = t.peak.at("height");
  t.confirmed_size_method = core::json_member_or_null(t.peak, "size_method");
  t.confirmed_height_ratio = core::json_member_or_null(t.peak, "height_ratio");
  const core::Json* shade_ok = core::json_find(t.peak, "shade_ok");
  t.shade_ok = shade_ok ? *shade_ok : core::Json(false);
  track_ = std::move(t);
  return &*track_;
}

}  // namespace vision
