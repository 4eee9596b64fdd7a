#pragma once
// The reeling minigame of the simulated game: the bar pushed right by the held left button and
// back left by its release (the physics of tests/unit/engine/control_closed_loop_test.cpp), the
// wandering fish marker and the catch progress. Everything steps on a fixed 1 ms grid counted
// from the start of the minigame, so that the result does not depend on how often it is advanced.
#include <cstdint>
#include <random>

#include "rules/game_view.h"
#include "scene_reel/reel_hud.h"

namespace simgame {

class ReelGame {
 public:
  static constexpr double kStep = 0.001;  // s per physics step
  static constexpr int kBarWidth = 62;
  static constexpr double kBarMin = -50 + kBarWidth / 2.0;  // bar centre limits (anchor columns)
  static constexpr double kBarMax = 249 - kBarWidth / 2.0;
  static constexpr double kMaxSpeed = 600.0;  // px/s
  static constexpr double kBarStart = 10.0;
  static constexpr double kMarkerStart = 100.0;
  static constexpr double kMarkerTargetMin = 10.0;
  static constexpr double kMarkerTargetMax = 190.0;
  static constexpr double kWanderMin = 1.0;  // s between two marker targets
  static constexpr double kWanderMax = 2.5;

  enum class End { none, caught, lost };

  // The minigame begins at `start`: bar at column 10 at rest, marker still at column 100 until its
  // first target (drawn after 1.0 to 2.5 s), progress at its start value.
  ReelGame(const RulesSettings& settings, double start, std::mt19937_64& rng);

  // Steps the grid up to `now` with the button `held` throughout. Stops early at the step where
  // the progress reaches 1 (caught) or 0 (lost) and returns that end; time() is then its time.
  End advance(double now, bool held, std::mt19937_64& rng);

  // Time of the last step taken.
  double time() const { return start_ + static_cast<double>(steps_) * kStep; }
  double bar() const { return bar_; }
  double velocity() const { return velocity_; }
  double marker() const { return marker_; }
  double progress() const { return progress_; }
  // The bar covers the marker: |marker - bar| <= half the bar's width.
  bool covered() const;

  // The HUD at the reel word's default anchor as the minigame stands now.
  scene::ReelHud hud() const;

 private:
  void step(bool held, std::mt19937_64& rng);

  const RulesSettings& settings_;
  double start_;
  std::int64_t steps_ = 0;
  double bar_ = kBarStart;
  double velocity_ = 0.0;
  double marker_ = kMarkerStart;
  double target_ = kMarkerStart;
  double next_target_at_;  // seconds since start
  double progress_;
};

}  // namespace simgame
