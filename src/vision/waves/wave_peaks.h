#pragma once
// Frame references (reference pulses, small pulses) and the wave peak records of one strip.
#include <optional>
#include <vector>

#include "core/json_fwd.h"
#include "vision/waves/wave_groups.h"
#include "vision/waves/wave_settings.h"

namespace vision {

struct WaveReferences {
  // Median shade of the narrow, low, bright pulses clear of the needle (at least 2 of them).
  std::optional<double> shade;
  // Median peak height of the narrow, low pulses clear of the needle (at least 2 of them).
  std::optional<double> small_height;
};

WaveReferences wave_references(const std::vector<WaveGroup>& groups, const WaveStrip& strip,
                               const WaveSettings& settings);

// One record per group at least min_width wide and min_height high whose weighted centre lies
// strictly between columns 100 and 290, in group order (a JSON list of maps).
core::Json wave_peak_records(const std::vector<WaveGroup>& groups, const WaveStrip& strip,
                             const WaveReferences& references, const WaveSettings& settings);

}  // namespace vision
