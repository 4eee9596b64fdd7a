#pragma once
// The engine configuration values that the bite-wave reader uses.
#include "core/json_fwd.h"

namespace vision {

struct WaveSettings {
  double min_height = 12.0;             // wave_min_height
  double min_width = 14.0;              // wave_min_width
  double shade_reference_min = 55.0;    // wave_shade_reference_min
  double large_min_height = 20.0;       // wave_large_min_height
  double large_ratio = 2.5;             // wave_large_ratio
  double large_fallback_height = 24.0;  // wave_large_fallback_height

  // The first three keys are required (a missing or non-numeric one throws
  // core::CodedError("config_key_missing")); the other three fall back to the defaults above.
  static WaveSettings from_config(const core::Json& cfg);
};

}  // namespace vision
