#include "vision/waves/wave_peaks.h"

#include <algorithm>

#include "core/json.h"
#include "core/pynum.h"
#include "vision/waves/numpy_sum.h"
#include "vision/waves/shade_filter.h"

namespace vision {
namespace {

constexpr double kPulseMinHeight = 5.0;
constexpr double kPulseMaxHeight = 14.0;
constexpr int kSmallPulseMinWidth = 3;
constexpr int kLargeMinWidth = 18;
constexpr double kPeakFirstCenter = 100.0;  // both ends excluded
constexpr double kPeakLastCenter = 290.0;

bool clear_of_needle(const WaveGroup& g, const WaveStrip& strip) {
  return !(g.left < strip.needle_hi + 2 && g.left + g.width > strip.needle_lo - 2);
}

// Low, narrow pulses that lie wholly inside the strip (2 columns of margin) and clear of the needle.
bool pulse_like(const WaveGroup& g, const WaveStrip& strip, const WaveSettings& settings) {
  return g.peak_height >= kPulseMinHeight && g.peak_height <= kPulseMaxHeight && g.width < settings.min_width &&
         g.left >= 2 && g.left + g.width <= kWaveStripColumns - 2 && clear_of_needle(g, strip);
}

std::optional<double> median_of_two_or_more(std::vector<double> values) {
  if (values.size() < 2) return std::nullopt;
  return core::median_mean(std::move(values));
}

core::Json optional_json(std::optional<double> v) { return v ? core::Json(*v) : core::Json(); }

// left + the weighted mean column, each column weighing (its height above 65 % of the peak)^2.
double weighted_center(const WaveGroup& g) {
  std::vector<double> weights(g.hh.size());
  std::vector<double> moments(g.hh.size());
  for (std::size_t i = 0; i < g.hh.size(); ++i) {
    const double rise = std::max(g.hh[i] - 0.65 * g.peak_height, 0.0);
    weights[i] = rise * rise;
    moments[i] = static_cast<double>(i) * weights[i];
  }
  return g.left + numpy_sum(moments) / numpy_sum(weights);
}

int first_reaching(const WaveGroup& g, double level) {
  const auto it = std::find_if(g.hh.begin(), g.hh.end(), [&](double h) { return h >= level; });
  return static_cast<int>(it - g.hh.begin());
}

int last_reaching(const WaveGroup& g, double level) {
  const auto it = std::find_if(g.hh.rbegin(), g.hh.rend(), [&](double h) { return h >= level; });
  return static_cast<int>(g.hh.rend() - it) - 1;
}

double apex_offset(const WaveGroup& g) {
  long long sum = 0;
  long long count = 0;
  for (std::size_t i = 0; i < g.hh.size(); ++i) {
    if (g.hh[i] < 0.95 * g.peak_height) continue;
    sum += static_cast<long long>(i);
    ++count;
  }
  return static_cast<double>(sum) / static_cast<double>(count);
}

bool is_large(const WaveGroup& g, std::optional<double> small_height, const WaveSettings& s) {
  if (g.width < kLargeMinWidth) return false;
  if (small_height && *small_height != 0.0)
    return g.peak_height >= std::max(s.large_min_height, *small_height * s.large_ratio);
  return g.peak_height >= s.large_fallback_height;
}

core::Json peak_record(const WaveGroup& g, double center, double needle_center, std::optional<double> shade_ratio,
                       const WaveReferences& refs, const WaveSettings& settings) {
  const double h = g.peak_height;
  const int entry = g.left + first_reaching(g, std::max(5.0, 0.6 * h));
  const int exit_point = g.left + last_reaching(g, std::max(5.0, 0.3 * h));
  const double apex = g.left + apex_offset(g);
  const bool relative = refs.small_height && *refs.small_height != 0.0;
  const ShadeClass shade = classify_shade(shade_ratio);

  core::Json r = core::Json::object();
  r["distance"] = center - needle_center;
  r["entry_distance"] = entry - needle_center;
  r["onset_distance"] = g.left - needle_center;
  r["exit_distance"] = exit_point - needle_center;
  r["height"] = h;
  r["apex_distance"] = apex - needle_center;
  r["width"] = g.width;
  r["small_pulse_height"] = optional_json(refs.small_height);
  r["height_ratio"] = relative ? core::Json(core::round_places(h / *refs.small_height, 3)) : core::Json();
  r["large_wave"] = is_large(g, refs.small_height, settings);
  r["size_method"] = relative ? "relative_pulses" : "wide_wave_geometry";
  r["shade_ratio"] = shade_ratio ? core::Json(core::round_places(*shade_ratio, 4)) : core::Json();
  r["shade_kind"] = shade.kind;
  r["shade_ok"] = shade.ok;
  return r;
}

}  // namespace

WaveReferences wave_references(const std::vector<WaveGroup>& groups, const WaveStrip& strip,
                               const WaveSettings& settings) {
  std::vector<double> shades;
  std::vector<double> heights;
  for (const WaveGroup& g : groups) {
    if (!pulse_like(g, strip, settings)) continue;
    if (g.shade >= settings.shade_reference_min) shades.push_back(g.shade);
    if (g.width >= kSmallPulseMinWidth) heights.push_back(g.peak_height);
  }
  return {median_of_two_or_more(std::move(shades)), median_of_two_or_more(std::move(heights))};
}

core::Json wave_peak_records(const std::vector<WaveGroup>& groups, const WaveStrip& strip, const WaveReferences& refs,
                             const WaveSettings& settings) {
  core::Json peaks = core::Json::array();
  std::optional<double> usable_reference;
  if (refs.shade && *refs.shade != 0.0 && *refs.shade >= settings.shade_reference_min) usable_reference = refs.shade;
  for (const WaveGroup& g : groups) {
    if (g.width < settings.min_width || g.peak_height < settings.min_height) continue;
    const double center = weighted_center(g);
    if (!(center > kPeakFirstCenter && center < kPeakLastCenter)) continue;
    std::optional<double> ratio;
    if (usable_reference) ratio = g.shade / *usable_reference;
    peaks.push_back(peak_record(g, center, strip.needle_center, ratio, refs, settings));
  }
  return peaks;
}

}  // namespace vision
