#pragma once
// The line-length readout read at one brightness threshold: every bright neutral component is a
// glyph, each must be recognised, and the text must be the whole readout.
#include <optional>

#include <opencv2/core/mat.hpp>

#include "core/json.h"

namespace vision {

class GlyphBank;

inline constexpr int kMinReadoutComponents = 9;
inline constexpr int kMaxReadoutComponents = 18;
inline constexpr int kMaxGlyphHeight = 36;
inline constexpr int kMaxGlyphWidth = 26;

// {"current", "maximum", "text"} or nothing; never throws for a BGR crop (empty included).
std::optional<core::Json> read_numbers_fixed_threshold(const GlyphBank& bank, const cv::Mat& crop);

}  // namespace vision
