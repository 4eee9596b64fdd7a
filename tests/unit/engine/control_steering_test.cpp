// The stopping-distance steering law and the braking model that learns its deceleration.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json.h"
#include "engine/control/reel_motion_model.h"
#include "engine/control/steer_reel.h"

namespace engine {
namespace {

ReelInput input(double distance, double bar_v = 0.0, double fish_v = 0.0, bool held = false,
                bool hold_moves_right = true) {
  ReelInput in;
  in.distance = distance;
  in.bar_velocity = bar_v;
  in.fish_velocity = fish_v;
  in.held = held;
  in.hold_moves_right = hold_moves_right;
  return in;
}

TEST(SteerReel, DetailsKeysInOrder) {
  const ReelDecision r = steer_reel(input(10.0));
  std::vector<std::string> keys;
  for (const auto& [k, v] : r.details.items()) keys.push_back(k);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"method", "distance", "relative_velocity", "reaction_ms", "latency_motion_px",
                                      "stopping_distance_px", "predicted_stop_error", "assumed_deceleration", "held"}));
  EXPECT_EQ(r.details["method"], "velocity_and_stopping_distance");
  EXPECT_EQ(r.details["held"], r.held);
}

TEST(SteerReel, DeadbandKeepsTheInputInForce) {
  struct Case {
    double distance;
    bool held_in;
    bool hold_moves_right;
    bool expected;
  };
  const Case cases[] = {
      {1.2, true, true, true},     {1.2, false, true, false},  // edge: current input continues
      {-1.2, true, true, true},    {-1.2, false, true, false},
      {1.25, false, true, true},   {-1.25, true, true, false},    // outside: push towards the fish
      {100.0, true, false, false}, {-100.0, false, false, true},  // reversed push direction
  };
  for (const Case& c : cases) {
    const ReelDecision r = steer_reel(input(c.distance, 0.0, 0.0, c.held_in, c.hold_moves_right));
    EXPECT_EQ(r.held, c.expected) << c.distance << " held " << c.held_in;
    EXPECT_EQ(r.details["predicted_stop_error"].get<double>(), c.distance);
  }
}

TEST(SteerReel, StoppingDistanceLaw) {
  // Bar 10 px left of the fish, closing at 200 px/s, braked at 1000 px/s^2: it moves 9 px within
  // the 45 ms reaction and 20 px while braking, so it would stop 19 px past the fish: release.
  const ReelDecision r = steer_reel(input(10.0, 200.0, 0.0, true), 1000.0);
  EXPECT_FALSE(r.held);
  EXPECT_DOUBLE_EQ(r.details["latency_motion_px"].get<double>(), 9.0);
  EXPECT_DOUBLE_EQ(r.details["stopping_distance_px"].get<double>(), 20.0);
  EXPECT_DOUBLE_EQ(r.details["predicted_stop_error"].get<double>(), -19.0);
  // Following a fish that moves as fast as the bar: nothing to correct.
  EXPECT_DOUBLE_EQ(steer_reel(input(0.5, 200.0, 200.0, false)).details["predicted_stop_error"].get<double>(), 0.5);
}

TEST(SteerReel, ClampsEveryInput) {
  EXPECT_EQ(steer_reel(input(0.0), 100.0).details["assumed_deceleration"], 300.0);
  EXPECT_EQ(steer_reel(input(0.0), 5000.0).details["assumed_deceleration"], 4000.0);

  // 600 px/s counts as 450; its stopping motion at 300 px/s^2 (337.5 px) is reported as 60.
  const ReelDecision fast = steer_reel(input(0.0, 600.0), 300.0);
  EXPECT_EQ(fast.details["relative_velocity"], 450.0);
  EXPECT_EQ(fast.details["stopping_distance_px"], 60.0);
  EXPECT_EQ(fast.details["latency_motion_px"], 450.0 * 0.045);
  // Latency motion is held to 35 px.
  ReelInput old = input(0.0, 450.0);
  old.frame_age = 0.1;
  old.sample_dt = 0.06;
  EXPECT_EQ(steer_reel(old).details["latency_motion_px"], 35.0);

  ReelInput timing = input(0.0);
  timing.frame_age = 0.02;
  timing.sample_dt = 0.016;
  EXPECT_EQ(steer_reel(timing).details["reaction_ms"], 73.0);
  timing.frame_age = -0.5;
  timing.sample_dt = -0.1;
  EXPECT_EQ(steer_reel(timing).details["reaction_ms"], 45.0);
}

// Bar positions on a constant-acceleration path, one sample every `dt` from `t0`.
struct Path {
  double p0 = 100.0;
  double v0 = -300.0;  // px/s at t0
  double a = 2000.0;   // px/s^2
  double position(double t) const { return p0 + v0 * t + 0.5 * a * t * t; }
};

constexpr double kDt = 1.0 / 64.0;

void feed(ReelMotionModel& m, const Path& path, double t0, int count, bool held = true, bool hold_moves_right = true) {
  for (int i = 0; i < count; ++i) {
    const double t = i * kDt;
    m.observe(path.position(t), t0 + t, held, hold_moves_right);
  }
}

TEST(ReelMotionModel, ContinuityOfTheSampleWindow) {
  ReelMotionModel m;
  m.observe(100.0, 1.0, true, true);
  m.observe(105.0, 1.0 + kDt, true, true);  // 5 px never breaks the window
  EXPECT_EQ(m.samples().size(), 2u);

  struct Case {
    const char* what;
    double dt;
    double jump;
    std::size_t expected;  // window size after the sample
  };
  const Case cases[] = {
      {"6 px at a short gap", 0.0078125, 6.0, 2},  // limit max(6, 4.6875) = 6
      {"7 px at a short gap", 0.0078125, 7.0, 1},
      {"9.375 px over 1/64 s", kDt, 9.375, 2},  // limit 600 x 1/64 = 9.375
      {"9.5 px over 1/64 s", kDt, 9.5, 1},
      {"same time", 0.0, 0.0, 1},
      {"earlier time", -kDt, 0.0, 1},
      {"0.125 s later", 0.125, 0.0, 1},
      {"0.1171875 s later", 0.1171875, 0.0, 2},
  };
  for (const Case& c : cases) {
    ReelMotionModel one;
    one.observe(100.0, 2.0, true, true);
    one.observe(100.0 + c.jump, 2.0 + c.dt, true, true);
    EXPECT_EQ(one.samples().size(), c.expected) << c.what;
  }

  // A doubtful reading drops the window and nothing else.
  feed(m, Path{}, 3.0, 12);
  const double learnt = m.deceleration();
  const std::size_t estimates = m.estimates().size();
  m.observe(50.0, 3.5, true, true, /*confidence=*/false);
  EXPECT_TRUE(m.samples().empty());
  EXPECT_EQ(m.deceleration(), learnt);
  EXPECT_EQ(m.estimates().size(), estimates);
}

TEST(ReelMotionModel, WindowAndFitGates) {
  {
    // Every 1/64 s the window keeps 12 samples (ages 0 to 0.171875 s).
    ReelMotionModel m;
    feed(m, Path{}, 0.0, 20);
    EXPECT_EQ(m.samples().size(), 12u);
  }
  {
    // Five samples span 0.0625 s: no fit; the sixth reaches 0.078125 s: one measurement.
    ReelMotionModel m;
    feed(m, Path{}, 0.0, 5);
    EXPECT_TRUE(m.estimates().empty());
    m.observe(Path{}.position(5 * kDt), 5 * kDt, true, true);
    ASSERT_EQ(m.estimates().size(), 1u);
    EXPECT_NEAR(m.estimates()[0], 2000.0, 1e-6);
  }
  {
    // A span of exactly 0.075 s is enough.
    ReelMotionModel m;
    for (double t : {0.0, 0.02, 0.04, 0.06, 0.075}) m.observe(Path{}.position(t), t, true, true);
    EXPECT_EQ(m.estimates().size(), 1u);
  }
  struct Case {
    const char* what;
    Path path;
    bool held;
    bool hold_moves_right;
    bool measured;
  };
  const Case cases[] = {
      {"braked while held, push right", Path{100, -300, 2000}, true, true, true},
      {"braked while released, push right", Path{100, 300, -2000}, false, true, true},
      {"braked while held, push left", Path{100, 300, -2000}, true, false, true},
      {"moving with the push", Path{100, 300, 2000}, true, true, false},
      {"pushed the wrong way", Path{100, -300, -2000}, true, true, false},
      {"too slow against the push", Path{100, -20, 2000}, true, true, false},
      {"braking above 5000", Path{100, -400, 6000}, true, true, false},
      {"braking below 200", Path{100, -300, 150}, true, true, false},
  };
  for (const Case& c : cases) {
    ReelMotionModel m;
    feed(m, c.path, 0.0, 7, c.held, c.hold_moves_right);
    EXPECT_EQ(!m.estimates().empty(), c.measured) << c.what;
  }
  {
    // A path that does not fit a constant acceleration (residual above 1.25 px).
    ReelMotionModel m;
    for (int i = 0; i < 8; ++i) {
      const double t = i * kDt;
      m.observe(Path{}.position(t) + (i % 2 == 0 ? 2.5 : -2.5), t, true, true);
    }
    EXPECT_TRUE(m.estimates().empty());
  }
}

TEST(ReelMotionModel, MixedInputStatesWaitUntilTheOldStateLeavesTheWindow) {
  ReelMotionModel m;
  const Path path{100, -500, 1500};
  for (int i = 0; i < 20; ++i) {
    const double t = i * kDt;
    m.observe(path.position(t), t, /*held=*/i >= 4, true);
    // The sample at index 3 (released) is older than 0.18 s from index 15 on.
    if (i < 15) {
      EXPECT_TRUE(m.estimates().empty()) << i;
    }
  }
  EXPECT_FALSE(m.estimates().empty());
}

TEST(ReelMotionModel, LearnsAFifthOfTheWayToTheMedianAfterThreeMeasurements) {
  ReelMotionModel m;
  feed(m, Path{}, 0.0, 7);  // window complete at the 6th sample: two measurements
  EXPECT_EQ(m.estimates().size(), 2u);
  EXPECT_EQ(m.deceleration(), 1000.0);
  EXPECT_EQ(m.updates(), 0);
  m.observe(Path{}.position(7 * kDt), 7 * kDt, true, true);
  EXPECT_EQ(m.updates(), 1);
  EXPECT_NEAR(m.deceleration(), 1200.0, 1e-6);

  m.clear_samples();
  EXPECT_TRUE(m.samples().empty());
  EXPECT_NEAR(m.deceleration(), 1200.0, 1e-6);
  EXPECT_EQ(m.estimates().size(), 3u);
}

TEST(ReelMotionModel, NeverPassesTheUpperBound) {
  ReelMotionModel m;
  for (int segment = 0; segment < 30; ++segment) {
    m.clear_samples();
    feed(m, Path{100, -500, 4900}, segment * 1.0, 10);
  }
  EXPECT_EQ(m.deceleration(), 4000.0);
  EXPECT_EQ(m.estimates().size(), 7u);
}

// A bar pushed by the input at 1600 px/s^2 either way (the held state pushes one way, the
// released state the other), always pushed toward the middle: it swings 40 px around the middle,
// and every half swing brakes it to rest. Readings carry a tenth of a pixel of error.
TEST(ReelMotionModel, BrakingEstimateConvergesTowardTheSimulatedDeceleration) {
  for (const bool hold_moves_right : {true, false}) {
    const double accel = 1600.0;
    const double dt = 1.0 / 60.0;
    ReelMotionModel m;
    double x = 110.0;
    double v = 0.0;
    bool held = false;
    double after_two_seconds = 0.0;
    for (int frame = 0; frame < 60 * 12; ++frame) {
      m.observe(x + 0.1 * std::sin(frame * 1.7), frame * dt, held, hold_moves_right);
      if (frame == 120) after_two_seconds = m.deceleration();
      const bool push_right = x < 150.0;
      held = push_right == hold_moves_right;
      v += (push_right ? accel : -accel) * dt;
      x += v * dt;
    }
    EXPECT_GT(after_two_seconds, 1000.0) << hold_moves_right;
    EXPECT_GT(m.updates(), 15) << hold_moves_right;
    EXPECT_NEAR(m.deceleration(), accel, 0.03 * accel) << hold_moves_right;
  }
}

}  // namespace
}  // namespace engine
