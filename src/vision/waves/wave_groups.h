#pragma once
// Cuts the wave profile of a bite-line strip into wave groups.
#include <array>
#include <vector>

#include "vision/waves/wave_strip.h"

namespace vision {

struct WaveGroup {
  int left = 0;              // first strip column
  int width = 0;             // columns, 2..70
  std::vector<double> hh;    // profile heights over the group's columns
  double peak_height = 0.0;  // maximum of hh (at least 5)
  double shade = 0.0;        // 80th percentile of contrast away from the needle, or 0.0
};

// Columns of height >= 5, closed over 7 columns (gaps of up to 6 filled, columns beyond the strip
// ignored), then joined across the needle zone when the last marked column within 12 to its left
// and the first within 12 to its right are at most 20 apart and either side reaches `min_height`
// within 6 columns.
std::array<unsigned char, kWaveStripColumns> wave_envelope(const WaveStrip& strip, double min_height);

// The envelope's runs of 2 to 70 columns, left to right, with their heights and shade.
std::vector<WaveGroup> wave_groups(const WaveStrip& strip, double min_height);

}  // namespace vision
