#pragma once
// The hook timer the engine uses: the tracking timer with the click window widened for the
// "peak" strategy, medium waves accepted when any fish size is wanted, the click target placed
// behind the apex of the wave, and a map that explains every frame's decision.
#include <string>
#include <string_view>

#include "core/json.h"
#include "vision/hook/variant_hook_timing.h"

namespace vision {

class PeakHookTiming : public VariantHookTiming {
 public:
  static constexpr double kTrailingFraction = 0.7;  // of the way from the apex to the tail

  // Works on a copy of `cfg` with the options of forced_config(); `cfg` itself is not changed.
  explicit PeakHookTiming(const core::Json& cfg);

  // `cfg` with "peak_window_early_pixels" 4.0, "peak_bridge_empty_geometry" true and
  // "peak_adapt_to_sample_gap" true, whatever it held (existing keys keep their place).
  static core::Json forced_config(const core::Json& cfg);

  // Large as the tracking timer sees it, or (with fish_size "any") a medium wave that is still
  // big enough to hook on.
  bool _large(const core::Json& peak) const override;
  // In the "peak" strategy: apex + 0.7 x max(0, tail - apex), a point 70 % of the way from the
  // apex ("distance" when absent) to the trailing end; the tracking timer's target otherwise.
  double _target(const core::Json& peak) const override;

  // The tracking timer's decision; in the "peak" strategy a click's details say "before_end".
  std::string_view step(const Detection& d, double now, double frame_age = 0.0) override;

  // Why this frame got `action`: "mode", "action", "track_id", "frame_age_ms", "visible_peaks",
  // "large_peaks", "fish_size", "velocity", "motion_correlation", "reason", and with a track also
  // "target_distance", "apex_distance", "onset_distance", "exit_distance", "current_height",
  // "confirmed_large_height", "width", "currently_large", "confirmed_age_ms". Changes no state.
  core::Json explain(const Detection& d, double now, double frame_age, std::string_view action) const;

  const std::string& fish_size() const { return fish_size_; }

 private:
  std::string_view reason(const Detection& d, double now, double frame_age, std::string_view action,
                          const core::Json& peaks, long long large_peaks) const;

  std::string fish_size_;
};

}  // namespace vision
