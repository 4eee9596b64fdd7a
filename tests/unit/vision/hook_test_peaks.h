#pragma once
// Wave peak records, hook detections and configurations for the hook timer tests.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/profile_store.h"
#include "core/json.h"
#include "core/pynum.h"
#include "vision/detection.h"

namespace hook_test {

// A peak record with the reader's keys in the reader's order: a large wave 30 columns wide and 28
// high, centred at `distance`, starting at `onset` and ending at `exit`, its apex at the centre.
// Tests change single keys with p["key"] = ... or p.erase("key").
inline core::Json wave_peak(double distance, double onset, double exit, double height = 28.0, bool large = true) {
  return core::Json{{"distance", distance},
                    {"entry_distance", onset + 3.0},
                    {"onset_distance", onset},
                    {"exit_distance", exit},
                    {"height", height},
                    {"apex_distance", distance},
                    {"width", 30},
                    {"small_pulse_height", 8.0},
                    {"height_ratio", core::round_places(height / 8.0, 3)},
                    {"large_wave", large},
                    {"size_method", "relative_pulses"},
                    {"shade_ratio", nullptr},
                    {"shade_kind", "unknown"},
                    {"shade_ok", false}};
}

// A wave centred at `distance` spanning 15 columns either side.
inline core::Json wave_at(double distance, bool large = true) {
  return wave_peak(distance, distance - 15.0, distance + 15.0, 28.0, large);
}

inline vision::Detection hook_frame(core::Json peaks) {
  return vision::Detection("hook", 0.9, 812, 860, core::Json{{"peaks", std::move(peaks)}});
}

// A 300-sample wave profile whose content (a few symmetric humps) has moved `moved` samples to
// the left, as the reader lists it.
inline core::Json moving_profile(int moved) {
  struct Hump {
    double centre, half_width, height;
  };
  static const Hump humps[] = {{120, 14, 26}, {175, 3, 8}, {205, 12, 20}, {150, 2, 7}, {230, 3, 9}};
  core::Json list = core::Json::array();
  for (int i = 0; i < 300; ++i) {
    double h = 0.0;
    for (const Hump& hump : humps) {
      const double d = std::fabs(i + moved - hump.centre);
      if (d < hump.half_width) h = std::max(h, std::floor(hump.height * (1.0 - d / hump.half_width)));
    }
    list.push_back(h);
  }
  return list;
}

// A hook frame with peaks and a wave profile.
inline vision::Detection hook_frame(core::Json peaks, core::Json profile) {
  core::Json info = {{"peaks", std::move(peaks)}, {"wave_profile", std::move(profile)}};
  return vision::Detection("hook", 0.9, 812, 860, std::move(info));
}

// The engine configuration with `overrides` laid over it key by key.
inline core::Json config(const core::Json& overrides = core::Json::object()) {
  core::Json cfg = app::ENGINE_CONFIG();
  for (const auto& [key, value] : overrides.items()) cfg[key] = value;
  return cfg;
}

// The engine configuration without "variant_mode" (the baseline strategy).
inline core::Json baseline_config() {
  core::Json cfg = config();
  cfg.erase("variant_mode");
  return cfg;
}

}  // namespace hook_test
