#include "vision/hook/peak_hook_timing.h"

#include <algorithm>

#include "vision/hook/peak_fields.h"
#include "vision/waves/hook_wave_size.h"

namespace vision {

core::Json PeakHookTiming::forced_config(const core::Json& cfg) {
  core::Json forced = cfg.is_object() ? cfg : core::Json::object();
  forced["peak_window_early_pixels"] = 4.0;
  forced["peak_bridge_empty_geometry"] = true;
  forced["peak_adapt_to_sample_gap"] = true;
  return forced;
}

PeakHookTiming::PeakHookTiming(const core::Json& cfg)
    : VariantHookTiming(forced_config(cfg)), fish_size_(core::json_str(this->cfg(), "fish_size", "large")) {
  reset();
}

bool PeakHookTiming::_large(const core::Json& peak) const {
  return VariantHookTiming::_large(peak) || (fish_size_ == "any" && medium_wave_allowed(peak));
}

double PeakHookTiming::_target(const core::Json& peak) const {
  if (strategy() != Mode::peak) return VariantHookTiming::_target(peak);
  const double apex = peak_fields::apex_distance(peak);
  const double tail = peak_fields::number(peak, "exit_distance");
  return apex + kTrailingFraction * std::max(0.0, tail - apex);
}

std::string_view PeakHookTiming::step(const Detection& d, double now, double frame_age) {
  const std::string_view action = VariantHookTiming::step(d, now, frame_age);
  if (strategy() == Mode::peak && is_click_action(action)) {
    details_["position"] = "before_end";
    details_["method"] = "tracked_large_wave_before_end";
    details_["trailing_half_fraction"] = kTrailingFraction;
    details_["fish_size"] = fish_size_;
  }
  return action;
}

}  // namespace vision
