// A closed reel loop: a bar pushed by the held button (and back by its release) on the track, a
// fish marker on a scripted path, the HUD painted over water with noise by the scene painter
// whenever the game redraws (every few engine frames), every captured frame read by the reel
// tracker, and the phase controller's hold or release fed back into the bar's physics.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "app/profile_store.h"
#include "core/json.h"
#include "engine/control/phase_controller.h"
#include "scene_reel/reel_hud.h"
#include "unit/vision/reel_tracking_fixture.h"
#include "vision/detection.h"
#include "vision/reel/reel_tracker.h"

namespace engine {
namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr double kDecisionDelay = 0.004;  // capture to decision
constexpr int kSubsteps = 8;              // physics steps per engine frame

struct SimSettings {
  bool hold_moves_right = true;
  int redraw_min = 1;  // the game redraws every redraw_min..redraw_max engine frames
  int redraw_max = 3;
  double push = 1500.0;          // px/s^2 while held, toward the push side
  double return_accel = 1500.0;  // px/s^2 while released, the other way
  double drag = 3.0;             // 1/s, the slowing the controller's bar-velocity term makes up for
};

// Fish marker column (anchor-relative) at time t: still at 100 for 4 s, then a slow swing.
double fish_path(double t) {
  if (t < 4.0) return 100.0;
  return 100.0 + 60.0 * std::sin(2.0 * M_PI * 0.2 * (t - 4.0));
}

struct Sample {
  double t;
  double fish;
  double bar;
};

class ReelLoop {
 public:
  // The game's picture is a window of the painted water around the reel anchor.
  explicit ReelLoop(const SimSettings& s) : s_(s), rng_(1234) {
    const cv::Point anchor = scene::default_word_anchor("reel");
    const cv::Rect window(anchor.x - 120, anchor.y - 140, 480, 180);
    water_ = reel_test::water()(window).clone();
    hud_.anchor = anchor - window.tl();
    hud_.progress = 0.5;
  }

  std::vector<Sample> run(double seconds) {
    core::Json cfg = app::ENGINE_CONFIG();
    cfg["hold_moves_right"] = s_.hold_moves_right;
    Controller controller(cfg);
    std::vector<Sample> trace;
    int next_redraw = 0;
    const int frames = static_cast<int>(seconds / kFrameSeconds);
    for (int k = 0; k < frames; ++k) {
      const double t = k * kFrameSeconds;
      if (k > 0) advance(kFrameSeconds);
      if (k == next_redraw) {
        redraw(t);
        std::uniform_int_distribution<int> gap(s_.redraw_min, s_.redraw_max);
        next_redraw = k + gap(rng_);
      }
      const core::Json reading = tracker_.read(picture_, hud_.anchor.x, hud_.anchor.y, t);
      if (reading.empty()) ++unread_;
      const vision::Detection d("reel", 0.9, hud_.anchor.x, hud_.anchor.y, reading);
      const Action a = controller.step(d, t + kDecisionDelay, kDecisionDelay);
      held_ = a == Action::hold;
      trace.push_back({t, fish_path(t), bar_});
    }
    last_details_ = controller.reel_control_details();
    return trace;
  }

  const core::Json& last_details() const { return last_details_; }
  int unread() const { return unread_; }

 private:
  // Bar physics under the input in force, with the track's ends as stops.
  void advance(double dt) {
    const double h = dt / kSubsteps;
    const double push_dir = s_.hold_moves_right ? 1.0 : -1.0;
    for (int i = 0; i < kSubsteps; ++i) {
      const double a = held_ ? push_dir * s_.push : -push_dir * s_.return_accel;
      velocity_ = std::clamp(velocity_ + (a - s_.drag * velocity_) * h, -600.0, 600.0);
      bar_ += velocity_ * h;
      if (bar_ < kBarMin || bar_ > kBarMax) {
        bar_ = std::clamp(bar_, kBarMin, kBarMax);
        velocity_ = 0.0;
      }
    }
  }

  // The game draws the HUD as it stands at t: the marker is green while the bar covers it, red
  // otherwise.
  void redraw(double t) {
    hud_.bar_left = static_cast<int>(std::lround(bar_ - kBarWidth / 2.0));
    hud_.bar_width = kBarWidth;
    hud_.marker_left = static_cast<int>(std::lround(fish_path(t) - hud_.marker_width / 2.0));
    hud_.marker_colour =
        std::fabs(fish_path(t) - bar_) <= kBarWidth / 2.0 ? scene::MarkerColour::green : scene::MarkerColour::red;
    picture_ = reel_test::painted(hud_, ++redraws_, water_);
  }

  static constexpr int kBarWidth = 62;
  static constexpr double kBarMin = -50 + kBarWidth / 2.0;
  static constexpr double kBarMax = 249 - kBarWidth / 2.0;

  SimSettings s_;
  std::mt19937 rng_;
  cv::Mat water_;
  cv::Mat picture_;
  std::uint64_t redraws_ = 0;
  scene::ReelHud hud_;
  vision::ReelTracker tracker_;
  int unread_ = 0;
  double bar_ = 10.0;
  double velocity_ = 0.0;
  bool held_ = false;
  core::Json last_details_;
};

struct ErrorStats {
  double mean = 0.0;
  double max = 0.0;
};

ErrorStats errors(const std::vector<Sample>& trace, double from, double to) {
  ErrorStats e;
  int n = 0;
  for (const Sample& s : trace) {
    if (s.t < from || s.t >= to) continue;
    const double err = std::fabs(s.fish - s.bar);
    e.mean += err;
    e.max = std::max(e.max, err);
    ++n;
  }
  e.mean /= std::max(1, n);
  return e;
}

struct LoopCase {
  const char* name;
  SimSettings sim;
  const char* method;                        // the law in use once the cadence is known
  double still_mean, still_max, moving_max;  // px between the marker and the bar's centre
};

class ReelClosedLoop : public ::testing::TestWithParam<LoopCase> {};

TEST_P(ReelClosedLoop, SettlesOverAStillFishAndFollowsAMovingOne) {
  const LoopCase& c = GetParam();
  ReelLoop loop(c.sim);
  const std::vector<Sample> trace = loop.run(10.0);
  const ErrorStats still = errors(trace, 2.0, 4.0);
  const ErrorStats moving = errors(trace, 5.0, 10.0);
  EXPECT_LT(still.mean, c.still_mean);
  EXPECT_LT(still.max, c.still_max);
  EXPECT_LT(moving.max, c.moving_max);
  EXPECT_EQ(loop.last_details()["method"], c.method);
  EXPECT_LT(loop.unread(), 6);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ReelClosedLoop,
    ::testing::Values(
        // Redraws every 1 to 3 frames: soft centring.
        LoopCase{"HoldPushesRightFastRedraws", {true, 1, 3}, "pulse_density_pd", 3.0, 9.0, 12.0},
        LoopCase{"HoldPushesLeftFastRedraws", {false, 1, 3}, "pulse_density_pd", 3.0, 9.0, 12.0},
        // The PD law has no integral term: an uneven push leaves a steady offset of about 3 px.
        LoopCase{"UnevenPushAndReturn", {true, 1, 3, 1800.0, 1200.0}, "pulse_density_pd", 4.5, 9.0, 12.0},
        // Every 3 to 5 frames (50 to 83 ms): the stopping-distance law, coarser, but the marker
        // stays well inside the 62 px bar.
        LoopCase{"HoldPushesRightSlowRedraws", {true, 3, 5}, "velocity_and_stopping_distance", 7.0, 20.0, 24.0},
        LoopCase{"HoldPushesLeftSlowRedraws", {false, 3, 5}, "velocity_and_stopping_distance", 7.0, 20.0, 24.0}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine
