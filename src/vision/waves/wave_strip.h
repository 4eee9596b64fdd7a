#pragma once
// The bite-line strip just above a hook anchor: its needle and the per-column measures that the
// wave groups and peaks are cut from.
#include <array>
#include <optional>

#include <opencv2/core/mat.hpp>

namespace vision {

inline constexpr int kWaveStripColumns = 300;
inline constexpr int kWaveStripRows = 33;

struct WaveStrip {
  double needle_center = 0.0;  // weighted needle column, 140..164
  int needle_lo = 0;           // floor(needle_center - 4), not below 0
  int needle_hi = 0;           // ceil(needle_center + 4), not above 299
  // White extent of each column, symmetric about the centre row (0..33), with the needle
  // columns replaced by the straight line between their two neighbours.
  std::array<int, kWaveStripColumns> heights{};
  // Mean of the 5 largest brightness rises over each row's 5-column minimum in the 13 rows
  // around the centre row.
  std::array<double, kWaveStripColumns> contrast{};
};

// Reads the 33 x 300 strip of the BGR frame `image` at rows y-49..y-17 and columns x..x+299.
// None when the strip does not lie inside the image (its centre row y-33 must be at least 18),
// when the brightest column mean over strip columns 140..164 is below 90 (no needle), or when
// more than 8 of those columns reach 80 % of it (a bright area rather than a needle).
// Throws std::invalid_argument for an image that is not 8-bit BGR.
std::optional<WaveStrip> measure_wave_strip(const cv::Mat& image, int x, int y);

}  // namespace vision
