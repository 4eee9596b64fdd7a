#include "vision/waves/hook_wave_size.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "core/json.h"
#include "core/pynum.h"
#include "vision/waves/wave_strip.h"

namespace vision {
namespace {

// A maximal run of profile columns of at least 2.0; `end` is one past its last column.
struct Bar {
  int start = 0;
  int end = 0;
  double height = 0.0;
};

std::vector<Bar> profile_bars(std::span<const double> heights) {
  std::vector<Bar> bars;
  const int n = static_cast<int>(heights.size());
  for (int c = 0; c < n;) {
    if (heights[c] < 2.0) {
      ++c;
      continue;
    }
    Bar bar{c, c, heights[c]};
    while (c < n && heights[c] >= 2.0) {
      if (heights[c] > bar.height) bar.height = heights[c];
      ++c;
    }
    bar.end = c;
    bars.push_back(bar);
  }
  return bars;
}

bool finite_profile(std::span<const double> heights) {
  if (heights.size() != static_cast<std::size_t>(kWaveStripColumns)) return false;
  for (double h : heights)
    if (!std::isfinite(h)) return false;
  return true;
}

bool has_small_pulse_height(const core::Json& peak) {
  const core::Json* small = core::json_find(peak, "small_pulse_height");
  return small != nullptr && !small->is_null();
}

// Narrow dim bars clear of the wave [left, right] and of the needle: the frame's own scale.
std::vector<double> reference_bar_heights(const std::vector<Bar>& bars, double left, double right,
                                          double needle_center) {
  std::vector<double> out;
  for (const Bar& b : bars) {
    const int length = b.end - b.start;
    if (length < 2 || length > 5) continue;
    if (b.height < 2.0 || b.height > 7.0) continue;
    if (b.start < 3 || b.end > 297) continue;
    if (!(b.end < left - 8 || b.start > right + 8)) continue;
    if (!(b.end < needle_center - 10 || b.start > needle_center + 10)) continue;
    out.push_back(b.height);
  }
  return out;
}

int core_bar_count(const std::vector<Bar>& bars, double left, double right, double height, double needle_center) {
  int count = 0;
  for (const Bar& b : bars) {
    if (b.start < left || b.end > right) continue;
    if (b.height < 0.6 * height) continue;
    if (!(b.end < needle_center - 5 || b.start > needle_center + 5)) continue;
    ++count;
  }
  return count;
}

void recover_one(core::Json& peak, const std::vector<Bar>& bars, double needle_center) {
  if (!peak.is_object()) return;
  const core::Json* large = core::json_find(peak, "large_wave");
  if ((large != nullptr && core::json_truthy(*large)) || has_small_pulse_height(peak)) return;
  const double height = core::json_num(peak, "height", 0.0);
  const double width = core::json_num(peak, "width", 0.0);
  if (height < 16.0 || width < 18.0 || width > 45.0) return;

  const double onset = core::json_num(peak, "onset_distance", 0.0);
  const double exit = core::json_num(peak, "exit_distance", 0.0);
  const double left = needle_center + onset;
  const double right = left + width;

  const std::vector<double> references = reference_bar_heights(bars, left, right, needle_center);
  if (references.size() < 3) return;
  const double dim_reference = core::median_mean(references);
  if (dim_reference > 4.0 || height < 3.5 * dim_reference) return;

  const bool spans_needle = onset <= 0.0 && 0.0 <= exit;
  if (core_bar_count(bars, left, right, height, needle_center) < (spans_needle ? 2 : 3)) return;

  peak["large_wave"] = true;
  peak["small_pulse_height"] = dim_reference;
  peak["height_ratio"] = core::round_places(height / dim_reference, 3);
  peak["size_method"] = "relative_dim_pulses";
  peak["dim_reference_count"] = static_cast<int>(references.size());
}

}  // namespace

void recover_dim_large_waves(core::Json& peaks, std::span<const double> heights, double needle_center) {
  if (!peaks.is_array() || !finite_profile(heights)) return;
  const std::vector<Bar> bars = profile_bars(heights);
  for (core::Json& peak : peaks) recover_one(peak, bars, needle_center);
}

bool medium_wave_allowed(const core::Json& peak) {
  const double height = core::json_num(peak, "height", 0.0);
  const double width = core::json_num(peak, "width", 0.0);
  if (height < 12.0 || width < 14.0) return false;
  const double small = core::json_num(peak, "small_pulse_height", 0.0);
  if (small > 0.0) return height / small >= 1.6;
  return width >= 18.0;
}

}  // namespace vision
