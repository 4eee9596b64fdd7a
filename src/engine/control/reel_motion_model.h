#pragma once
// Learns how strongly the reel bar is braked when the input opposes its motion: from the recent
// bar positions it fits a constant-acceleration path, and every clean braking segment (one input
// state throughout, the bar moving against the push and slowing down) yields a measurement. The
// learnt deceleration moves a fifth of the way towards the median of the recent measurements and
// stays within 300 to 4000 px/s^2.
#include "engine/control/bounded_queue.h"
#include "engine/control/deceleration_limits.h"

namespace engine {

class ReelMotionModel {
 public:
  struct Sample {
    double time = 0.0;
    double position = 0.0;
    bool held = false;
  };

  // One bar observation: `position` (px) seen on the frame captured at `now`, while the input
  // `held` was applied. `confidence` false drops the whole sample window instead.
  void observe(double position, double now, bool held, bool hold_moves_right, bool confidence = true);
  // Forgets the sample window; the learnt deceleration and its measurements stay.
  void clear_samples() { samples_.clear(); }

  double deceleration() const { return deceleration_; }
  int updates() const { return updates_; }
  const BoundedQueue<Sample, 20>& samples() const { return samples_; }
  const BoundedQueue<double, 7>& estimates() const { return estimates_; }

 private:
  // The braking measurement of the current window, when it is a clean braking segment.
  bool measure_braking(bool held, bool hold_moves_right, double now, double& braking) const;

  double deceleration_ = kDefaultDeceleration;
  BoundedQueue<Sample, 20> samples_;
  BoundedQueue<double, 7> estimates_;
  int updates_ = 0;
};

}  // namespace engine
