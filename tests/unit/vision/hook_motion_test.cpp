// The wave speed estimate: profiles whose content moves by known amounts between frames.
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/json.h"
#include "vision/hook/wave_motion.h"

namespace {

using vision::WaveMotion;

// Bite-line content in "world" columns: two wide waves and a few narrow pulses, each a symmetric
// hump, all well inside the profile for the offsets used here.
float world(double x) {
  struct Hump {
    double centre, half_width, height;
  };
  static const Hump humps[] = {{120, 14, 26}, {175, 3, 8}, {205, 12, 20}, {150, 2, 7}, {230, 3, 9}};
  double h = 0.0;
  for (const Hump& hump : humps) {
    const double d = std::fabs(x - hump.centre);
    if (d < hump.half_width) h = std::max(h, hump.height * (1.0 - d / hump.half_width));
  }
  return static_cast<float>(h);
}

// The profile after the content has moved `moved` samples to the left.
std::vector<float> profile(int moved) {
  std::vector<float> p(WaveMotion::kProfileLength);
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = world(static_cast<double>(i) + moved);
  return p;
}

std::optional<double> feed(WaveMotion& m, int moved, double at) { return m.observe(profile(moved), at); }

TEST(WaveMotion, FirstProfileOnlyRecordsThenTheNextIsComparedWithIt) {
  WaveMotion m;
  EXPECT_FALSE(feed(m, 0, 1.0));
  EXPECT_FALSE(m.velocity());
  EXPECT_EQ(m.history_size(), 1u);
  // 0.015625 s later, two samples further: compared with the first (no entry is 0.075 s old).
  const auto v = feed(m, 2, 1.015625);
  ASSERT_TRUE(v);
  EXPECT_NEAR(*v, -128.0, 0.01);
  EXPECT_NEAR(*m.shift(), -2.0, 1e-4);
  EXPECT_EQ(m.history_size(), 2u);
}

TEST(WaveMotion, ContentMovedThreeSamplesLeftInATenthOfASecond) {
  WaveMotion m;
  feed(m, 0, 1.0);
  const auto v = feed(m, 3, 1.1);
  ASSERT_TRUE(v);
  EXPECT_NEAR(*m.shift(), -3.0, 1e-4);  // best match at index 43, neighbours symmetric
  EXPECT_NEAR(*v, -30.0, 1e-3);
  EXPECT_GE(m.quality(), 0.99);
  EXPECT_EQ(m.velocity(), v);
}

TEST(WaveMotion, SubSampleRefinementFollowsTheParabolaThroughTheNeighbours) {
  // Scores 0.90, 0.98, 0.94 around index 43: denominator -0.12, offset 0.1667.
  const double offset = WaveMotion::parabola_offset(0.90, 0.98, 0.94);
  EXPECT_NEAR(offset, 0.16667, 1e-4);
  const double shift = 40 - 43 - offset;
  EXPECT_NEAR(shift, -3.1667, 1e-4);
  EXPECT_NEAR(shift / 0.1, -31.667, 1e-3);
  EXPECT_EQ(WaveMotion::parabola_offset(0.5, 0.5, 0.5), 0.0);      // flat top
  EXPECT_EQ(WaveMotion::parabola_offset(0.9, 0.95, 0.9999), 0.5);  // clamped
  EXPECT_EQ(WaveMotion::parabola_offset(0.9999, 0.95, 0.9), -0.5);
}

TEST(WaveMotion, SpeedRangeIncludesBothEnds) {
  for (double speed : {-1200.0, -600.0, -8.0}) EXPECT_TRUE(WaveMotion::accepts_speed(speed));
  for (double speed : {-1300.0, -5.0, 0.0, 40.0}) EXPECT_FALSE(WaveMotion::accepts_speed(speed));
}

TEST(WaveMotion, VelocityIsTheMedianOfTheLastFourAcceptedSpeeds) {
  WaveMotion m;
  // Moves of 3, 4, 3 and 2 samples in 0.1, 0.1, 3/35 and 0.1 s: -30, -40, -35, -20 px/s.
  double t = 1.0;
  int moved = 0;
  feed(m, moved, t);
  const struct {
    int step;
    double seconds;
  } moves[] = {{3, 0.1}, {4, 0.1}, {3, 3.0 / 35.0}, {2, 0.1}, {5, 0.1}};
  std::vector<double> velocities;
  for (const auto& mv : moves) {
    moved += mv.step;
    t += mv.seconds;
    const auto v = feed(m, moved, t);
    ASSERT_TRUE(v);
    velocities.push_back(*v);
  }
  ASSERT_EQ(m.speeds().size(), 4u);
  EXPECT_NEAR(velocities[3], -32.5, 1e-3);       // median of -30, -40, -35, -20
  EXPECT_NEAR(m.speeds().front(), -40.0, 1e-3);  // the fifth speed (-50) dropped the first
  EXPECT_NEAR(velocities[4], -37.5, 1e-3);
}

TEST(WaveMotion, ReferenceIsTheYoungestProfileAtLeast0075SecondsOld) {
  // 64 frames per second, two samples per frame: once five frames are remembered, each frame is
  // compared with the one five frames back (5/64 s), so the shift is ten samples.
  WaveMotion m;
  for (int k = 0; k <= 20; ++k) {
    const auto v = feed(m, 2 * k, 1.0 + k / 64.0);
    if (k == 0) continue;
    ASSERT_TRUE(v) << k;
    EXPECT_NEAR(*v, -128.0, 0.05) << k;
    EXPECT_NEAR(*m.shift(), k < 5 ? -2.0 : -10.0, 1e-3) << k;
  }
  EXPECT_EQ(m.history_size(), WaveMotion::kHistoryLength);  // bounded, oldest dropped
  EXPECT_EQ(m.history_at(0).at, 1.0 + 5 / 64.0);
}

TEST(WaveMotion, TimeStepOutsideTheUsableRangeRestartsTheHistoryKeepingTheNewObservation) {
  // No remembered profile is 0.075..0.18 s old at the third frame, so it is compared with the
  // one just before it.
  for (double step : {0.003, 0.2}) {
    WaveMotion m;
    feed(m, 0, 1.0);
    feed(m, 3, 1.05);
    ASSERT_TRUE(m.velocity());
    EXPECT_FALSE(feed(m, 4, 1.05 + step)) << step;
    EXPECT_TRUE(m.speeds().empty());
    EXPECT_FALSE(m.velocity());
    EXPECT_FALSE(m.shift());
    EXPECT_EQ(m.quality(), 0.0);
    ASSERT_EQ(m.history_size(), 1u);
    ASSERT_NE(m.previous(), nullptr);
    EXPECT_EQ(m.previous()->at, 1.05 + step);
    EXPECT_EQ(m.previous()->profile[100], profile(4)[100]);
    // The next frame is measured against the kept observation.
    const auto v = feed(m, 7, 1.15 + step);
    ASSERT_TRUE(v);
    EXPECT_NEAR(*v, -30.0, 1e-3);
  }
}

TEST(WaveMotion, FlatOrUnmovedOrEdgeMatchesAreRefusedButKeepTheHistory) {
  WaveMotion m;
  feed(m, 0, 1.0);
  feed(m, 3, 1.1);
  ASSERT_TRUE(m.velocity());

  // Flat over samples 40..259: refused before matching.
  EXPECT_FALSE(m.observe(std::vector<float>(300, 5.0f), 1.2));
  EXPECT_TRUE(m.speeds().empty());
  EXPECT_EQ(m.quality(), 0.0);
  EXPECT_EQ(m.history_size(), 3u);

  // Nothing moved: index 40, speed 0, refused with its score kept.
  WaveMotion still;
  feed(still, 0, 1.0);
  EXPECT_FALSE(feed(still, 0, 1.1));
  EXPECT_FALSE(still.velocity());
  EXPECT_FALSE(still.shift());
  EXPECT_NEAR(still.quality(), 1.0, 1e-4);

  // A perfect match at the last position (40 samples left) or the first (40 right).
  for (int moved : {40, -40}) {
    WaveMotion edge;
    feed(edge, 0, 1.0);
    EXPECT_FALSE(feed(edge, moved, 1.1)) << moved;
    EXPECT_NEAR(edge.quality(), 1.0, 1e-4) << moved;
    EXPECT_EQ(edge.history_size(), 2u);
  }
}

TEST(WaveMotion, MissingMisSizedOrNonFiniteProfilesReset) {
  const auto json_profile = [](std::size_t n) {
    core::Json list = core::Json::array();
    for (std::size_t i = 0; i < n; ++i) list.push_back(static_cast<double>(world(i + 3.0)));
    return list;
  };
  std::vector<float> with_nan = profile(3);
  with_nan[150] = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> with_inf = profile(3);
  with_inf[10] = std::numeric_limits<float>::infinity();
  core::Json with_null = json_profile(300);
  with_null[20] = nullptr;

  const auto primed = [] {
    WaveMotion m;
    feed(m, 0, 1.0);
    feed(m, 3, 1.1);
    return m;
  };
  for (const core::Json& bad : {json_profile(299), json_profile(301), with_null, core::Json()}) {
    WaveMotion m = primed();
    EXPECT_FALSE(m.observe(&bad, 1.2));
    EXPECT_EQ(m.history_size(), 0u);
    EXPECT_FALSE(m.velocity());
  }
  for (const auto& bad : {with_nan, with_inf}) {
    WaveMotion m = primed();
    EXPECT_FALSE(m.observe(bad, 1.2));
    EXPECT_EQ(m.history_size(), 0u);
  }
  WaveMotion m = primed();
  EXPECT_FALSE(m.observe(nullptr, 1.2));  // a frame without a profile
  EXPECT_EQ(m.history_size(), 0u);

  // A well-formed JSON list is read as single-precision samples.
  WaveMotion from_json;
  const core::Json first = json_profile(300);
  from_json.observe(&first, 1.0);
  core::Json moved = core::Json::array();
  for (int i = 0; i < 300; ++i) moved.push_back(static_cast<double>(world(i + 6.0)));
  EXPECT_NEAR(*from_json.observe(&moved, 1.1), -30.0, 1e-3);
}

}  // namespace
