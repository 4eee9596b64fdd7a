#pragma once
// Hue and saturation of one 8-bit B, G, R pixel, computed exactly as OpenCV's 8-bit BGR -> HSV
// conversion computes them (hue 0..179, saturation 0..255), for per-pixel tests in loops that
// would otherwise convert a whole picture first.
#include <algorithm>
#include <array>

namespace vision {

// Fixed-point reciprocals with 12 fraction bits, rounded as OpenCV rounds them.
struct HsvTables {
  static constexpr int kShift = 12;
  static constexpr int kHalf = 1 << (kShift - 1);
  std::array<int, 256> saturation{};  // 255 / v
  std::array<int, 256> hue{};         // 180 / (6 * (v - min))
};

const HsvTables& hsv_tables();

inline int saturation_of(const HsvTables& t, int blue, int green, int red) {
  const int v = std::max(blue, std::max(green, red));
  const int diff = v - std::min(blue, std::min(green, red));
  return (diff * t.saturation[v] + HsvTables::kHalf) >> HsvTables::kShift;
}

inline int hue_of(const HsvTables& t, int blue, int green, int red) {
  const int v = std::max(blue, std::max(green, red));
  const int diff = v - std::min(blue, std::min(green, red));
  int h;
  if (v == red) {
    h = green - blue;
  } else if (v == green) {
    h = blue - red + 2 * diff;
  } else {
    h = red - green + 4 * diff;
  }
  h = (h * t.hue[diff] + HsvTables::kHalf) >> HsvTables::kShift;
  if (h < 0) h += 180;
  return h;
}

}  // namespace vision
