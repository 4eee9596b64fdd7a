#pragma once
// The waves of one fishing cycle's bite line, drawn at the start of waiting: the small pulses that
// run along the line from the start of waiting, the delay to the bite, and the large waves of the
// bite. Every wave enters at the strip's right end and runs leftwards at the cycle's one speed.
// Positions are fractional columns; the picture gets whole ones.
#include <random>
#include <vector>

#include "rules/game_view.h"
#include "scene/bite_line.h"

namespace simgame {

class BiteWaves {
 public:
  static constexpr int kNeedle = 152;  // strip column of the needle
  static constexpr int kLargeWidth = 40;
  static constexpr int kLargeHeight = 28;
  static constexpr int kLargeShade = 180;
  static constexpr int kApexOffset = kLargeWidth / 2;  // apex column = left + 20
  static constexpr int kPulseWidth = 4;
  static constexpr int kPulseHeight = 7;
  static constexpr int kPulseShade = 200;

  // Draws the cycle's wave speed, bite delay, large waves and pulses; waiting began at `start`.
  BiteWaves(const RulesSettings& settings, double start, std::mt19937_64& rng);

  double speed() const { return speed_; }
  // When the bite (the large waves) begins.
  double bite_time() const { return bite_time_; }
  // When the last large wave's apex has passed the needle by the hook tolerance.
  double passed_time() const { return passed_time_; }
  // Apex minus needle (columns, positive: still right of the needle) of the large wave whose apex
  // is nearest to the needle at `t` (at or after the bite time).
  double nearest_apex_offset(double t) const;
  // The line at `t`: the pulses, then (from the bite time on) the large waves, each with at least
  // one column on the strip.
  void fill(scene::BiteLine& line, double t) const;

 private:
  double large_left(std::size_t i, double t) const;

  double start_;
  double speed_;
  double bite_time_;
  double passed_time_;
  std::vector<double> large_entry_;  // left column of each large wave at the bite time
  std::vector<double> pulse_entry_;  // left column of each pulse at the start of waiting
};

}  // namespace simgame
