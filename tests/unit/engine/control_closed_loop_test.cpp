// A closed reel loop: a bar pushed by the held button (and back by its release) on the track, a
// fish marker on a scripted path, the HUD painted by the scene painter whenever the game redraws
// (every few engine frames), the picture read into a reel reading with its crop stamp, and the
// phase controller's hold or release fed back into the bar's physics.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "app/profile_store.h"
#include "core/json.h"
#include "engine/control/phase_controller.h"
#include "scene_reel/reel_hud.h"
#include "vision/detection.h"
#include "vision/reel/reel_reading.h"

namespace engine {
namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr double kDecisionDelay = 0.004;  // capture to decision
constexpr int kSubsteps = 8;              // physics steps per engine frame

struct SimSettings {
  bool hold_moves_right = true;
  int redraw_min = 1;  // the game redraws every redraw_min..redraw_max engine frames
  int redraw_max = 3;
  double push = 1500.0;   // px/s^2 while held, toward the push side
  double return_accel = 1500.0;  // px/s^2 while released, the other way
  double drag = 3.0;  // 1/s, the slowing the controller's bar-velocity term makes up for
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
  explicit ReelLoop(const SimSettings& s) : s_(s), rng_(1234) {
    canvas_.create(100, 400, CV_8UC3);
    hud_.anchor = {60, 80};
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
      const vision::Detection d("reel", 0.9, hud_.anchor.x, hud_.anchor.y, reading_);
      const Action a = controller.step(d, t + kDecisionDelay, kDecisionDelay);
      held_ = a == Action::hold;
      trace.push_back({t, fish_path(t), bar_});
    }
    updates_ = controller.reel_motion_model().updates();
    last_details_ = controller.reel_control_details();
    return trace;
  }

  const core::Json& last_details() const { return last_details_; }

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

  // The game draws the HUD as it stands at t, and the vision reads it.
  void redraw(double t) {
    canvas_.setTo(cv::Scalar(120, 96, 70));
    hud_.bar_left = static_cast<int>(std::lround(bar_ - kBarWidth / 2.0));
    hud_.bar_width = kBarWidth;
    hud_.marker_left = static_cast<int>(std::lround(fish_path(t) - 3.0));
    scene::draw_reel_hud(canvas_, hud_);
    const cv::Mat crop = canvas_(cv::Rect(hud_.anchor.x - 50, hud_.anchor.y - 65, 300, 60));
    reading_ = core::Json{{"fish", hud_.marker_left + (hud_.marker_width - 1) / 2.0},
                          {"bar", hud_.bar_left + (kBarWidth - 1) / 2.0},
                          {"bar_score", 60.0},
                          {"reel_stamp", vision::reel_stamp(crop)}};
  }

  static constexpr int kBarWidth = 62;
  static constexpr double kBarMin = -50 + kBarWidth / 2.0;
  static constexpr double kBarMax = 249 - kBarWidth / 2.0;

  SimSettings s_;
  std::mt19937 rng_;
  cv::Mat canvas_;
  scene::ReelHud hud_;
  core::Json reading_;
  double bar_ = 10.0;
  double velocity_ = 0.0;
  bool held_ = false;
  int updates_ = 0;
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

TEST(ReelClosedLoop, SettlesOverAStillFishAndFollowsAMovingOne) {
  struct Case {
    const char* what;
    SimSettings sim;
    const char* method;  // the law in use once the cadence is known
    double still_mean, still_max, moving_max;  // px between the marker and the bar's centre
  };
  const Case cases[] = {
      // Redraws every 1 to 3 frames: soft centring.
      {"hold pushes right, fast redraws", {true, 1, 3}, "pulse_density_pd", 3.0, 9.0, 12.0},
      {"hold pushes left, fast redraws", {false, 1, 3}, "pulse_density_pd", 3.0, 9.0, 12.0},
      {"uneven push and return", {true, 1, 3, 1800.0, 1200.0}, "pulse_density_pd", 3.0, 9.0,
       12.0},
      // Every 3 to 5 frames (50 to 83 ms): the stopping-distance law, coarser but the marker
      // stays well inside the 62 px bar.
      {"hold pushes right, slow redraws", {true, 3, 5}, "velocity_and_stopping_distance", 7.0,
       20.0, 24.0},
      {"hold pushes left, slow redraws", {false, 3, 5}, "velocity_and_stopping_distance", 7.0,
       20.0, 24.0},
  };
  for (const Case& c : cases) {
    ReelLoop loop(c.sim);
    const std::vector<Sample> trace = loop.run(12.0);
    const ErrorStats still = errors(trace, 2.0, 4.0);
    const ErrorStats moving = errors(trace, 5.0, 12.0);
    EXPECT_LT(still.mean, c.still_mean) << c.what;
    EXPECT_LT(still.max, c.still_max) << c.what;
    EXPECT_LT(moving.max, c.moving_max) << c.what;
    EXPECT_EQ(loop.last_details()["method"], c.method) << c.what;
  }
}

}  // namespace
}  // namespace engine
