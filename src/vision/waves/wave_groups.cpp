#include "vision/waves/wave_groups.h"

#include <algorithm>

#include "core/pynum.h"

namespace vision {
namespace {

constexpr int kMarkHeight = 5;
constexpr int kCloseReach = 3;    // a 7-column window
constexpr int kBridgeReach = 12;  // how far beside the needle zone a run may end
constexpr int kBridgeMaxSpan = 20;
constexpr int kBridgeSideReach = 6;
constexpr int kMinGroupWidth = 2;
constexpr int kMaxGroupWidth = 70;
constexpr int kShadeMargin = 2;

using Columns = std::array<unsigned char, kWaveStripColumns>;

// Each column takes the max (or min) of the columns within kCloseReach, the strip's ends clipped.
Columns sweep(const Columns& in, bool take_max) {
  Columns out{};
  for (int c = 0; c < kWaveStripColumns; ++c) {
    const auto first = in.begin() + std::max(0, c - kCloseReach);
    const auto last = in.begin() + std::min(kWaveStripColumns - 1, c + kCloseReach) + 1;
    out[c] = take_max ? *std::max_element(first, last) : *std::min_element(first, last);
  }
  return out;
}

int max_height(const WaveStrip& strip, int from, int to) {
  return *std::max_element(strip.heights.begin() + from, strip.heights.begin() + to + 1);
}

void bridge_needle_zone(const WaveStrip& strip, double min_height, Columns& envelope) {
  int a = -1;
  for (int c = std::max(0, strip.needle_lo - kBridgeReach); c <= strip.needle_lo - 1; ++c)
    if (envelope[c]) a = c;
  int b = -1;
  for (int c = std::min(kWaveStripColumns - 1, strip.needle_hi + kBridgeReach); c >= strip.needle_hi + 1; --c)
    if (envelope[c]) b = c;
  if (a < 0 || b < 0 || b - a > kBridgeMaxSpan) return;
  const int side = std::max(max_height(strip, std::max(0, a - kBridgeSideReach), a),
                            max_height(strip, b, std::min(kWaveStripColumns - 1, b + kBridgeSideReach)));
  if (side < min_height) return;
  std::fill(envelope.begin() + a, envelope.begin() + b + 1, 1);
}

double group_shade(const WaveStrip& strip, int left, int width) {
  std::vector<double> values;
  for (int c = left; c < left + width; ++c)
    if (c < strip.needle_lo - kShadeMargin || c > strip.needle_hi + kShadeMargin) values.push_back(strip.contrast[c]);
  return values.empty() ? 0.0 : core::percentile_linear(std::move(values), 80.0);
}

}  // namespace

Columns wave_envelope(const WaveStrip& strip, double min_height) {
  Columns marks{};
  for (int c = 0; c < kWaveStripColumns; ++c) marks[c] = strip.heights[c] >= kMarkHeight ? 1 : 0;
  Columns envelope = sweep(sweep(marks, true), false);
  bridge_needle_zone(strip, min_height, envelope);
  return envelope;
}

std::vector<WaveGroup> wave_groups(const WaveStrip& strip, double min_height) {
  const Columns envelope = wave_envelope(strip, min_height);
  std::vector<WaveGroup> groups;
  for (int c = 0; c < kWaveStripColumns;) {
    if (!envelope[c]) {
      ++c;
      continue;
    }
    const int left = c;
    while (c < kWaveStripColumns && envelope[c]) ++c;
    const int width = c - left;
    if (width < kMinGroupWidth || width > kMaxGroupWidth) continue;
    WaveGroup g;
    g.left = left;
    g.width = width;
    g.hh.assign(strip.heights.begin() + left, strip.heights.begin() + c);
    g.peak_height = *std::max_element(g.hh.begin(), g.hh.end());
    g.shade = group_shade(strip, left, width);
    groups.push_back(std::move(g));
  }
  return groups;
}

}  // namespace vision
