#pragma once
// How a bite wave's brightness compares with the frame's small reference pulses.
#include <optional>
#include <string_view>

namespace vision {

struct ShadeClass {
  std::string_view kind;  // "unknown", "same", "darker" or "brighter"
  bool ok = false;        // the wave's shade differs clearly from the references
};

// `ratio` is the wave's shade over the frame's shade reference (none without a usable
// reference). Ratios outside 0.45..1.8 (ends included), non-finite or not positive are
// "unknown"; within `minimum_difference` of 1.0 (exclusive) "same"; otherwise darker/brighter.
ShadeClass classify_shade(std::optional<double> ratio, double minimum_difference = 0.1);

}  // namespace vision
