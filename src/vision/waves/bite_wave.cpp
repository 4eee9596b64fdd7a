#include "vision/waves/bite_wave.h"

#include <algorithm>
#include <array>
#include <vector>

#include <zlib.h>

#include "core/json.h"
#include "core/pynum.h"
#include "vision/waves/hook_wave_size.h"
#include "vision/waves/wave_groups.h"
#include "vision/waves/wave_peaks.h"
#include "vision/waves/wave_strip.h"

namespace vision {
namespace {

// Groups reaching within 8 columns of the needle zone.
core::Json center_groups(const std::vector<WaveGroup>& groups, const WaveStrip& strip) {
  core::Json out = core::Json::array();
  for (const WaveGroup& g : groups) {
    if (g.left > strip.needle_hi + 8 || g.left + g.width < strip.needle_lo - 8) continue;
    core::Json entry = core::Json::object();
    entry["left"] = g.left;
    entry["width"] = g.width;
    entry["height"] = g.peak_height;
    out.push_back(std::move(entry));
  }
  return out;
}

// The higher of the profile maxima over the fixed columns 140..147 and 153..160.
double center_height(const std::array<int, kWaveStripColumns>& h) {
  const int left = *std::max_element(h.begin() + 140, h.begin() + 148);
  const int right = *std::max_element(h.begin() + 153, h.begin() + 161);
  return std::max(left, right);
}

core::Json rounded_or_null(std::optional<double> v, int places) {
  return v ? core::Json(core::round_places(*v, places)) : core::Json();
}

}  // namespace

std::uint32_t wave_stamp(std::span<const int> heights) {
  std::vector<Bytef> bytes(heights.size());
  for (std::size_t c = 0; c < heights.size(); ++c) bytes[c] = static_cast<Bytef>(heights[c]);
  return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

core::Json read_bite_wave(const cv::Mat& image, int x, int y, const WaveSettings& settings) {
  const std::optional<WaveStrip> strip = measure_wave_strip(image, x, y);
  if (!strip) return core::Json::object();

  const std::vector<WaveGroup> groups = wave_groups(*strip, settings.min_height);
  const WaveReferences refs = wave_references(groups, *strip, settings);
  core::Json peaks = wave_peak_records(groups, *strip, refs, settings);
  std::vector<double> profile(strip->heights.begin(), strip->heights.end());
  recover_dim_large_waves(peaks, profile, strip->needle_center);

  core::Json out = core::Json::object();
  out["peaks"] = std::move(peaks);
  out["center_height"] = center_height(strip->heights);
  out["wave_profile"] = profile;
  out["wave_stamp"] = wave_stamp(strip->heights);
  out["max_height"] = *std::max_element(profile.begin(), profile.end());
  out["center_groups"] = center_groups(groups, *strip);
  out["shade_reference"] = rounded_or_null(refs.shade, 2);
  out["small_pulse_height"] = refs.small_height ? core::Json(*refs.small_height) : core::Json();
  out["needle_center"] = core::round_places(strip->needle_center, 3);
  return out;
}

core::Json read_bite_wave(const cv::Mat& image, int x, int y, const core::Json& cfg) {
  return read_bite_wave(image, x, y, WaveSettings::from_config(cfg));
}

}  // namespace vision
