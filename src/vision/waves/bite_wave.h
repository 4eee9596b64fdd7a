#pragma once
// The hook-phase reading of one frame: the bite-line strip above the hook anchor turned into the
// wave info map (needle, 300-column wave profile, wave groups near the needle, peak records with
// their size and shade verdicts, and the profile's CRC-32 stamp). Keeps no state between calls.
#include <cstdint>
#include <span>

#include <opencv2/core/mat.hpp>

#include "core/json_fwd.h"
#include "vision/waves/wave_settings.h"

namespace vision {

// The wave info map for the hook anchor (x, y) of the BGR reference frame `image`, keys in order:
// "peaks", "center_height", "wave_profile", "wave_stamp", "max_height", "center_groups",
// "shade_reference", "small_pulse_height", "needle_center". An empty map when the strip leaves the
// image or shows no needle.
core::Json read_bite_wave(const cv::Mat& image, int x, int y, const WaveSettings& settings);

// The same, with the settings read from the engine configuration map.
core::Json read_bite_wave(const cv::Mat& image, int x, int y, const core::Json& cfg);

// zlib's CRC-32 over the profile values as bytes, in column order.
std::uint32_t wave_stamp(std::span<const int> heights);

}  // namespace vision
