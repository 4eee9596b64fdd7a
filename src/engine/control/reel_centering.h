#pragma once
// The per-frame hold-or-release decision of the reeling minigame. While the game redraws the reel
// often enough (a measured visual interval below 0.049999 s) a critically damped PD law on the
// predicted distance gives a desired effort from -1 (push left) to 1 (push right), and a time-debt
// modulator turns it into hold and release frames of matching density ("pulse_density_pd",
// "soft_centering"). Otherwise the stopping-distance law steers with the learnt braking
// deceleration. Non-finite inputs or a picture older than 0.1 s give a release.
#include <optional>

#include "engine/control/reel_decision.h"

namespace engine {

class ReelCenteringController {
 public:
  static constexpr double kEffortScale = 1500.0;          // px/s^2 that count as full effort
  static constexpr double kOmega = 10.0;                  // 1/s
  static constexpr double kSoftIntervalLimit = 0.049999;  // s

  ReelCenteringController() { reset(); }
  void reset() {
    debt_seconds_ = 0.0;
    last_time_.reset();
  }

  // `now`: the picture's capture time (restarts the modulator when time does not advance or jumps
  // by more than 0.15 s); `visual_interval`: the render cadence's estimate.
  ReelDecision step(const ReelInput& in, std::optional<double> now = std::nullopt,
                    std::optional<double> visual_interval = std::nullopt,
                    double fallback_deceleration = kDefaultDeceleration);

  double debt_seconds() const { return debt_seconds_; }
  std::optional<double> last_time() const { return last_time_; }

 private:
  ReelDecision refuse(const char* reason);

  double debt_seconds_ = 0.0;  // positive: pushing right is owed
  std::optional<double> last_time_;
};

}  // namespace engine
