#pragma once
// Size rules on bite-wave peak records: the dim-wave recovery that the wave reader runs once per
// frame, and the medium-wave test of the peak hook timer.
#include <span>

#include "core/json_fwd.h"

namespace vision {

// On a frame without a small-pulse height, marks as large every record (not large yet, no
// small-pulse height, height >= 16, width 18..45) that towers at least 3.5 times over the median
// of at least 3 dim narrow bars away from it and from the needle (median <= 4.0), and holds enough
// bright core bars (2 when the wave spans the needle, else 3). A marked record gets large_wave
// true, small_pulse_height = that median, height_ratio (3 decimals), size_method
// "relative_dim_pulses" and a new last key dim_reference_count. `peaks` is changed in place; a
// profile that is not 300 finite values changes nothing.
void recover_dim_large_waves(core::Json& peaks, std::span<const double> heights, double needle_center);

// Whether a wave that is not large is still big enough to hook on: height >= 12 and width >= 14,
// then height / small_pulse_height >= 1.6 when that height is positive, else width >= 18.
// A record without height or width gives false.
bool medium_wave_allowed(const core::Json& peak);

}  // namespace vision
