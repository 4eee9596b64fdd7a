#include "vision/hook/hook_timing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/errors.h"
#include "core/json.h"
#include "vision/config_values.h"
#include "vision/hook/peak_fields.h"

namespace vision {
namespace {

constexpr double kLargeHeightFloor = 24.0;    // least height of a large record without a verdict
constexpr double kLargeMemorySeconds = 0.15;  // a medium reading still belongs to a large wave
constexpr double kSameWavePixels = 20.0;      // distance jump that starts a new wave
constexpr double kNewWaveGapSeconds = 0.4;    // sighting gap that starts a new wave
constexpr double kCandidateFloor = -40.0;     // targets at or beyond this are gone
constexpr double kEntryWindowLow = -3.0;
constexpr double kCrossedEarlierMax = 18.0;
constexpr double kCrossedLow = -16.0;
constexpr double kCrossedGapSeconds = 0.15;

}  // namespace

HookSettings HookSettings::from_config(const core::Json& cfg) {
  HookSettings s;
  s.max_frame_age_seconds = required_number(cfg, "max_frame_age_seconds");
  s.wave_min_height = required_number(cfg, "wave_min_height");
  s.hook_cooldown_seconds = required_number(cfg, "hook_cooldown_seconds");
  s.require_distinct_shade = required_truth(cfg, "require_distinct_shade");
  return s;
}

// Sets the fields directly: a virtual clear_track called from here would only ever reach this
// class's version, so subclasses finish their own construction with reset().
HookTiming::HookTiming(core::Json cfg) : cfg_(std::move(cfg)), settings_(HookSettings::from_config(cfg_)) {}

void HookTiming::reset() {
  last_attempt_ = -100.0;
  details_ = core::Json::object();
  click_at_.reset();
  clear_track();
}

void HookTiming::clear_track() {
  previous_.reset();
  large_seen_at_.reset();
  consumed_ = false;
}

double HookTiming::target_distance(const core::Json& peak) {
  for (const char* key : {"onset_distance", "entry_distance"})
    if (core::json_find(peak, key) != nullptr) return peak_fields::number(peak, key);
  return peak_fields::number(peak, "distance");
}

void HookTiming::mark_click(double now) {
  click_at_ = now;
  last_attempt_ = now;
}

bool HookTiming::baseline_large(const core::Json& peak) const {
  if (core::json_find(peak, "large_wave") != nullptr) return core::json_is_true(peak, "large_wave");
  return core::json_num(peak, "height", 0.0) >= std::max(kLargeHeightFloor, settings_.wave_min_height);
}

bool HookTiming::belongs_to_large_wave(const core::Json& peak, double visible_at) const {
  if (baseline_large(peak)) return true;
  return core::json_num(peak, "height", 0.0) >= settings_.wave_min_height && previous_ && large_seen_at_ &&
         visible_at - *large_seen_at_ <= kLargeMemorySeconds &&
         std::fabs(target_distance(peak) - previous_->distance) <= kSameWavePixels;
}

std::string_view HookTiming::step(const Detection& d, double now, double frame_age) {
  click_at_.reset();
  if (frame_age > settings_.max_frame_age_seconds) {
    clear_track();
    return kHookRelease;
  }
  if (d.phase != "hook" || d.info.empty()) return kHookRelease;
  const double visible_at = now - std::max(0.0, frame_age);

  // The large-wave candidate nearest the needle (the first among equals).
  const core::Json* chosen = nullptr;
  double distance = 0.0;
  if (const core::Json* peaks = core::json_find(d.info, "peaks"); peaks && peaks->is_array()) {
    for (const core::Json& p : *peaks) {
      if (!belongs_to_large_wave(p, visible_at)) continue;
      const double target = target_distance(p);
      if (!(target > kCandidateFloor)) continue;
      if (chosen == nullptr || std::fabs(target) < std::fabs(distance)) {
        chosen = &p;
        distance = target;
      }
    }
  }
  if (chosen == nullptr) return kHookRelease;

  std::optional<Sighting> earlier = previous_;
  if (earlier && (visible_at - earlier->at > kNewWaveGapSeconds || distance - earlier->distance > kSameWavePixels)) {
    consumed_ = false;
    earlier.reset();
  }
  previous_ = Sighting{visible_at, distance};
  if (baseline_large(*chosen)) large_seen_at_ = visible_at;

  if (consumed_ || now - last_attempt_ < settings_.hook_cooldown_seconds) return kHookRelease;
  if (settings_.require_distinct_shade && !core::json_truthy(core::json_member_or_null(*chosen, "shade_ok")))
    return kHookRelease;

  const bool at_entry = distance >= kEntryWindowLow && distance <= 0.0;
  const bool crossed = earlier && earlier->distance > 0.0 && earlier->distance <= kCrossedEarlierMax &&
                       distance >= kCrossedLow && distance <= 0.0 &&
                       core::json_num(*chosen, "distance", -100.0) >= 0.0 && visible_at - earlier->at > 0.0 &&
                       visible_at - earlier->at <= kCrossedGapSeconds;
  if (!at_entry && !crossed) return kHookRelease;

  mark_click(now);
  consumed_ = true;
  details_ = core::Json::object();
  details_["method"] = "visible_large_wave_entry";
  details_["position"] = "entry";
  details_["input"] = "left_click_only";
  details_["planned_delay_ms"] = 0.0;
  details_["frame_age_ms"] = peak_fields::rounded(frame_age * 1000.0, 2);
  details_["onset_distance"] = peak_fields::rounded(distance, 3);
  details_["height"] = core::json_member_or_null(*chosen, "height");
  details_["width"] = core::json_member_or_null(*chosen, "width");
  details_["height_ratio"] = core::json_member_or_null(*chosen, "height_ratio");
  details_["small_pulse_height"] = core::json_member_or_null(*chosen, "small_pulse_height");
  details_["size_method"] = core::json_member_or_null(*chosen, "size_method");
  details_["shade_filter"] = settings_.require_distinct_shade;
  details_["shade_ratio"] = core::json_member_or_null(*chosen, "shade_ratio");
  details_["shade_kind"] = core::json_member_or_null(*chosen, "shade_kind");
  details_["shade_ok"] = core::json_member_or_null(*chosen, "shade_ok");
  details_["previous_onset_distance"] = earlier ? peak_fields::rounded(earlier->distance, 3) : core::Json(nullptr);
  return kHookClick;
}

}  // namespace vision
