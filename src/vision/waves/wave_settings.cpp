#include "vision/waves/wave_settings.h"

#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/json.h"
#include "vision/config_values.h"

namespace vision {
WaveSettings WaveSettings::from_config(const core::Json& cfg) {
  WaveSettings s;
  s.min_height = required_number(cfg, "wave_min_height");
  s.min_width = required_number(cfg, "wave_min_width");
  s.shade_reference_min = required_number(cfg, "wave_shade_reference_min");
  s.large_min_height = core::json_num(cfg, "wave_large_min_height", s.large_min_height);
  s.large_ratio = core::json_num(cfg, "wave_large_ratio", s.large_ratio);
  s.large_fallback_height = core::json_num(cfg, "wave_large_fallback_height", s.large_fallback_height);
  return s;
}

}  // namespace vision
