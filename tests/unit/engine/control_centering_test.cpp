// The centring controller (pulse-density PD law, fallback, refusals) and the render cadence.
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json.h"
#include "engine/control/reel_centering.h"
#include "engine/control/render_cadence.h"

namespace engine {
namespace {

constexpr double kSoft = 0.03;  // a visual interval that selects soft centring

ReelInput at_rest(double distance, bool hold_moves_right = true) {
  ReelInput in;
  in.distance = distance;
  in.hold_moves_right = hold_moves_right;
  return in;
}

// "R" for a frame that pushes right, "L" for one that pushes left.
std::string pattern(ReelCenteringController& c, const ReelInput& in, int frames) {
  std::string out;
  for (int i = 0; i < frames; ++i) {
    const ReelDecision r = c.step(in, std::nullopt, kSoft);
    out += (r.held == in.hold_moves_right) ? 'R' : 'L';
  }
  return out;
}

TEST(ReelCentering, PulseDensityFollowsTheDesiredEffort) {
  struct Case {
    double distance;  // with both velocities 0 the effort is distance x 100 / 1500
    const char* expected;
  };
  const Case cases[] = {
      {0.0, "RLRLRLRL"},   // effort 0: alternate
      {7.5, "RRLRRRLR"},   // effort 0.5: three of every four push right
      {30.0, "RRRRRRRR"},  // effort 2 clamped to 1
      {-30.0, "LLLLLLLL"},
  };
  for (const bool hold_moves_right : {true, false}) {
    for (const Case& c : cases) {
      ReelCenteringController ctl;
      EXPECT_EQ(pattern(ctl, at_rest(c.distance, hold_moves_right), 8), c.expected)
          << c.distance << " hold_moves_right " << hold_moves_right;
    }
  }
}

TEST(ReelCentering, SoftCentringDetails) {
  ReelCenteringController ctl;
  ReelInput in = at_rest(7.5);
  in.bar_velocity = 30.0;
  in.fish_velocity = 10.0;
  in.frame_age = 0.02;
  const ReelDecision r = ctl.step(in, 1.0, kSoft);
  std::vector<std::string> keys;
  for (const auto& [k, v] : r.details.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"method", "reason", "distance", "relative_velocity", "predicted_error",
                                            "prediction_ms", "desired_effort", "desired_hold_fraction", "effort_scale",
                                            "omega", "time_debt_ms", "interval_ms", "held", "centering_mode",
                                            "visual_interval"}));
  const core::Json& d = r.details;
  EXPECT_EQ(d["method"], "pulse_density_pd");
  EXPECT_EQ(d["reason"], "soft_centering");
  EXPECT_EQ(d["centering_mode"], "soft_centering");
  EXPECT_DOUBLE_EQ(d["relative_velocity"].get<double>(), 20.0);
  EXPECT_DOUBLE_EQ(d["prediction_ms"].get<double>(), 40.0);
  EXPECT_DOUBLE_EQ(d["predicted_error"].get<double>(), 7.5 - 20.0 * 0.04);
  // (100 x 6.7 - 20 x 20 + 3 x 30) / 1500
  EXPECT_DOUBLE_EQ(d["desired_effort"].get<double>(), (670.0 - 400.0 + 90.0) / 1500.0);
  EXPECT_DOUBLE_EQ(d["desired_hold_fraction"].get<double>(), (d["desired_effort"].get<double>() + 1.0) * 0.5);
  EXPECT_EQ(d["effort_scale"], 1500.0);
  EXPECT_EQ(d["omega"], 10.0);
  EXPECT_DOUBLE_EQ(d["interval_ms"].get<double>(), 1000.0 / 60.0);
  EXPECT_EQ(d["visual_interval"], kSoft);
  EXPECT_EQ(d["held"], r.held);

  ReelCenteringController reversed;
  const ReelDecision rr = reversed.step(at_rest(7.5, false), std::nullopt, kSoft);
  EXPECT_DOUBLE_EQ(rr.details["desired_hold_fraction"].get<double>(), (1.0 - 0.5) * 0.5);
  EXPECT_FALSE(rr.held);  // pushing right means releasing
}

TEST(ReelCentering, SampleIntervalPicksTheModulatorStep) {
  struct Case {
    double sample_dt;
    double interval_ms;
  };
  const Case cases[] = {{0.0, 1000.0 / 60.0}, {0.2, 1000.0 / 60.0}, {0.004, 1000.0 / 60.0},
                        {0.12, 120.0},        {0.005, 5.0},         {0.03125, 31.25}};
  for (const Case& c : cases) {
    ReelCenteringController ctl;
    ReelInput in = at_rest(0.0);
    in.sample_dt = c.sample_dt;
    EXPECT_DOUBLE_EQ(ctl.step(in, std::nullopt, kSoft).details["interval_ms"].get<double>(), c.interval_ms)
        << c.sample_dt;
  }
}

TEST(ReelCentering, VisualIntervalChoosesTheLaw) {
  struct Case {
    std::optional<double> interval;
    bool soft;
  };
  const Case cases[] = {{std::nullopt, false}, {0.049999, false}, {0.06, false}, {0.0499, true}, {0.016, true}};
  for (const Case& c : cases) {
    ReelCenteringController ctl;
    ReelInput in = at_rest(3.0);
    in.sample_dt = 0.02;
    in.frame_age = 0.01;
    const ReelDecision r = ctl.step(in, 1.0, c.interval, 2500.0);
    if (c.soft) {
      EXPECT_EQ(r.details["method"], "pulse_density_pd");
      continue;
    }
    // The stopping-distance law's nine keys, then the mode and the interval.
    EXPECT_EQ(r.details["method"], "velocity_and_stopping_distance");
    EXPECT_EQ(r.details.size(), 11u);
    EXPECT_EQ(r.details["assumed_deceleration"], 2500.0);
    EXPECT_EQ(r.details["reaction_ms"], 65.0);  // the sample interval itself reaches the law
    EXPECT_EQ(r.details["centering_mode"], "original_low_or_unknown_visual_rate");
    EXPECT_EQ(r.details["visual_interval"], c.interval ? core::Json(*c.interval) : core::Json(nullptr));
    EXPECT_TRUE(r.held);
  }
}

TEST(ReelCentering, RefusalsReleaseAndClearTheDebt) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (int field = 0; field < 5; ++field) {
    for (const double bad : {nan, inf, -inf}) {
      ReelCenteringController ctl;
      ctl.step(at_rest(0.0), 1.0, kSoft);  // leaves a debt of one frame
      ASSERT_NE(ctl.debt_seconds(), 0.0);
      ReelInput in = at_rest(0.0);
      in.frame_age = 0.5;  // also stale: the finite check comes first
      double* slots[] = {&in.distance, &in.bar_velocity, &in.fish_velocity, &in.frame_age, &in.sample_dt};
      *slots[field] = bad;
      const ReelDecision r = ctl.step(in, 1.1, kSoft);
      EXPECT_FALSE(r.held);
      EXPECT_EQ(r.details, (core::Json{{"method", "pulse_density_pd"}, {"reason", "invalid_geometry_no_control"}}));
      EXPECT_EQ(ctl.debt_seconds(), 0.0);
      EXPECT_FALSE(ctl.last_time());
    }
  }

  ReelCenteringController ctl;
  ReelInput in = at_rest(30.0);
  in.frame_age = 0.1;  // not stale
  EXPECT_TRUE(ctl.step(in, 1.0, kSoft).held);
  in.frame_age = 0.1001;
  const ReelDecision stale = ctl.step(in, 1.015625, kSoft);
  EXPECT_FALSE(stale.held);
  EXPECT_EQ(stale.details, (core::Json{{"method", "pulse_density_pd"}, {"reason", "stale_frame_no_control"}}));
  EXPECT_EQ(ctl.debt_seconds(), 0.0);
}

TEST(ReelCentering, TimeThatStallsOrJumpsRestartsTheModulator) {
  // Effort 0 alternates R, L; a restart before the second frame makes it R again.
  struct Case {
    std::optional<double> first;
    std::optional<double> second;
    const char* expected;
  };
  const Case cases[] = {
      {1.0, 1.015625, "RL"},
      {1.0, 1.15, "RL"},     // 0.15 s is still continuous
      {1.0, 1.0, "RR"},      // no advance
      {1.0, 0.9, "RR"},      // backwards
      {1.0, 1.15625, "RR"},  // more than 0.15 s
      {std::nullopt, std::nullopt, "RL"},
      {1.0, std::nullopt, "RL"},  // none never restarts
  };
  for (const Case& c : cases) {
    ReelCenteringController ctl;
    std::string out;
    out += ctl.step(at_rest(0.0), c.first, kSoft).held ? 'R' : 'L';
    out += ctl.step(at_rest(0.0), c.second, kSoft).held ? 'R' : 'L';
    EXPECT_EQ(out, c.expected) << (c.second ? *c.second : -1.0);
  }
  // Fallback clears the debt but keeps the time.
  ReelCenteringController ctl;
  ctl.step(at_rest(0.0), 1.0, kSoft);
  ctl.step(at_rest(0.0), 1.015625, std::nullopt);
  EXPECT_EQ(ctl.debt_seconds(), 0.0);
  EXPECT_EQ(ctl.last_time(), 1.015625);
}

// Feeds stamps at the given times; a new stamp whenever `changes` says so.
struct CadenceRun {
  RenderCadence cadence;
  RenderCadence::Stamp stamp = 1;
  std::optional<double> see(double t, bool change) {
    if (change) ++stamp;
    return cadence.observe(stamp, t);
  }
};

TEST(RenderCadence, MedianOfRecentChangeIntervals) {
  {
    // A new stamp every 1/64 s: nothing for three observations, then the interval.
    CadenceRun run;
    std::vector<std::optional<double>> got;
    for (int i = 0; i < 6; ++i) got.push_back(run.see(i / 64.0, true));
    EXPECT_FALSE(got[0] || got[1] || got[2]);
    for (int i = 3; i < 6; ++i) EXPECT_EQ(got[i], 1.0 / 64.0) << i;
    // The display then stays still: the time since the last change wins once it is longer.
    EXPECT_EQ(run.see(6 / 64.0, false), 1.0 / 64.0);
    EXPECT_EQ(run.see(12 / 64.0, false), 7.0 / 64.0);
  }
  {
    // Intervals 0.01, 0.02, 0.03, 0.04: the upper of the two middle values.
    CadenceRun run;
    std::optional<double> last;
    for (double t : {0.0, 0.01, 0.03, 0.06, 0.10}) last = run.see(t, true);
    ASSERT_TRUE(last);
    EXPECT_NEAR(*last, 0.03, 1e-12);
  }
  {
    // Only the seven newest intervals count.
    CadenceRun run;
    double t = 0.0;
    run.see(t, true);
    for (int i = 0; i < 7; ++i) run.see(t += 0.125, true);     // slow redraws
    for (int i = 0; i < 7; ++i) run.see(t += 0.015625, true);  // then fast ones
    EXPECT_EQ(run.cadence.intervals().size(), 7u);
    EXPECT_EQ(run.see(t += 0.015625, true), 0.015625);
  }
}

TEST(RenderCadence, GapsAndMissingStampsStartOver) {
  {
    // A change 0.3125 s after the previous one records no interval but restarts the clock.
    CadenceRun run;
    run.see(0.0, true);
    run.see(0.125, false);
    run.see(0.25, false);
    run.see(0.3125, true);
    EXPECT_TRUE(run.cadence.intervals().empty());
    EXPECT_EQ(run.cadence.changed_at(), 0.3125);
  }
  {
    // Three intervals known, then a gap of more than 0.2 s between observations.
    CadenceRun run;
    for (int i = 0; i < 4; ++i) run.see(i / 64.0, true);
    EXPECT_FALSE(run.see(3 / 64.0 + 0.203125, true));
    EXPECT_TRUE(run.cadence.intervals().empty());
    EXPECT_EQ(run.cadence.changed_at(), 3 / 64.0 + 0.203125);
  }
  {
    // Time that does not advance, and a frame without a stamp.
    CadenceRun run;
    for (int i = 0; i < 4; ++i) run.see(i / 64.0, true);
    EXPECT_FALSE(run.see(3 / 64.0, true));
    for (int i = 0; i < 4; ++i) run.see(1.0 + i / 64.0, true);
    EXPECT_FALSE(run.cadence.observe(std::nullopt, 1.0 + 4 / 64.0));
    EXPECT_FALSE(run.cadence.last_stamp());
    EXPECT_TRUE(run.cadence.intervals().empty());
  }
  {
    // Intervals below 5 ms are not recorded.
    CadenceRun run;
    run.see(0.0, true);
    run.see(0.00390625, true);
    EXPECT_TRUE(run.cadence.intervals().empty());
  }
}

}  // namespace
}  // namespace engine
