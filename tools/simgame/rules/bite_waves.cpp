#include "rules/bite_waves.h"

#include <algorithm>
#include <cmath>

namespace simgame {
namespace {

constexpr int kPulseFirstMax = 60;    // the first pulse enters within this many columns
constexpr int kPulseSpacingMin = 50;  // columns between the left ends of two pulses
constexpr int kPulseSpacingMax = 150;
constexpr int kLargeSpacingMin = 90;
constexpr int kLargeSpacingMax = 150;
constexpr std::size_t kPulseLimit = 10000;

int whole(double column) { return static_cast<int>(std::nearbyint(column)); }

// The wave with its left end at `left` if any of its columns lies on the strip.
void add_if_visible(std::vector<scene::BiteWave>& waves, const scene::BiteWave& shape, int left) {
  if (left >= scene::kBiteLineColumns || left + static_cast<int>(shape.heights.size()) <= 0) return;
  waves.push_back(shape);
  waves.back().left = left;
}

}  // namespace

BiteWaves::BiteWaves(const RulesSettings& s, double start, std::mt19937_64& rng) : start_(start) {
  const auto real = [&rng](double a, double b) {
    return std::uniform_real_distribution<double>(std::min(a, b), std::max(a, b))(rng);
  };
  const auto integer = [&rng](int a, int b) {
    return std::uniform_int_distribution<int>(std::min(a, b), std::max(a, b))(rng);
  };
  speed_ = std::max(1.0, real(s.wave_speed_min, s.wave_speed_max));
  bite_time_ = start + real(s.bite_delay_min, s.bite_delay_max);
  const int count = std::max(1, integer(s.large_waves_min, s.large_waves_max));
  double left = scene::kBiteLineColumns;
  for (int i = 0; i < count; ++i) {
    if (i > 0) left += integer(kLargeSpacingMin, kLargeSpacingMax);
    large_entry_.push_back(left);
  }
  // The last apex is `hook_tolerance` past the needle when it has run this far.
  const double last_run = large_entry_.back() + kApexOffset - kNeedle + s.hook_tolerance;
  passed_time_ = bite_time_ + std::max(0.0, last_run) / speed_;

  // Pulses enough to keep the line busy until the bite is over.
  const double reach = scene::kBiteLineColumns + speed_ * (passed_time_ - start);
  double pulse = scene::kBiteLineColumns + integer(0, kPulseFirstMax);
  while (pulse <= reach && pulse_entry_.size() < kPulseLimit) {
    pulse_entry_.push_back(pulse);
    pulse += integer(kPulseSpacingMin, kPulseSpacingMax);
  }
}

double BiteWaves::large_left(std::size_t i, double t) const { return large_entry_[i] - speed_ * (t - bite_time_); }

double BiteWaves::nearest_apex_offset(double t) const {
  double best = 0.0;
  for (std::size_t i = 0; i < large_entry_.size(); ++i) {
    const double offset = large_left(i, t) + kApexOffset - kNeedle;
    if (i == 0 || std::fabs(offset) < std::fabs(best)) best = offset;
  }
  return best;
}

void BiteWaves::fill(scene::BiteLine& line, double t) const {
  line.waves.clear();
  const scene::BiteWave pulse = scene::flat_wave(0, kPulseWidth, kPulseHeight, kPulseShade);
  for (double entry : pulse_entry_) add_if_visible(line.waves, pulse, whole(entry - speed_ * (t - start_)));
  if (t < bite_time_) return;
  const scene::BiteWave hump = scene::hump_wave(0, kLargeWidth, kLargeHeight, kLargeShade);
  for (std::size_t i = 0; i < large_entry_.size(); ++i) add_if_visible(line.waves, hump, whole(large_left(i, t)));
}

}  // namespace simgame
