// Aiming rings: the measurement from covers, the result's thresholds and windows, the centre search
// with its timing (fake clock, counted measurements) and painted cast scenes.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "core/clock.h"
#include "core/json.h"
#include "core/pyjson.h"
#include "scene/aim_rings.h"
#include "scene/scene.h"
#include "vision/cast/aim_rings.h"

namespace vision {
namespace {

CoverProfile profile_with(std::initializer_list<std::pair<int, int>> radius_covers) {
  CoverProfile p{};
  for (const auto& [radius, cover] : radius_covers) p[radius - kCoverFirstRadius] = cover;
  return p;
}

TEST(MeasurementFromCovers, TargetBandAndFirstLargest) {
  RingCovers covers{};
  covers.gray = profile_with({{33, 108}, {39, 36}, {40, 36}, {41, 36}, {50, 108}});
  RingMeasurement m = measurement_from_covers(covers, 960, 520);
  EXPECT_EQ(m.target_radius, 39);  // radii 33 and 50 lie outside 34..49
  EXPECT_EQ(m.target_cover, 36);
  EXPECT_EQ(m.score, 36);

  covers.gray = {};
  m = measurement_from_covers(covers, 960, 520);
  EXPECT_EQ(m.target_radius, 34);  // all zero: the band's start
  EXPECT_EQ(m.target_cover, 0);
  EXPECT_EQ(m.ring_color, RingColor::none);
  EXPECT_FALSE(m.ring_radius);
  EXPECT_EQ(m.ring_cover, 0);
}

TEST(MeasurementFromCovers, ColouredBandAndColourTies) {
  struct Case {
    const char* name;
    CoverProfile green;
    CoverProfile orange;
    RingColor color;
    std::optional<int> radius;
    int cover;
  };
  const Case cases[] = {
      {"equal covers: green", profile_with({{60, 95}}), profile_with({{30, 95}}), RingColor::green, 60, 95},
      {"orange strictly larger", profile_with({{60, 95}}), profile_with({{30, 96}}), RingColor::orange, 30, 96},
      {"band edges 20 and 139", profile_with({{20, 50}}), profile_with({{139, 60}}), RingColor::orange, 139, 60},
      {"outside the band", profile_with({{19, 108}}), profile_with({{140, 108}}), RingColor::none, std::nullopt, 0},
      {"first largest", profile_with({{70, 90}, {80, 90}}), {}, RingColor::green, 70, 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RingCovers covers{};
    covers.green = c.green;
    covers.orange = c.orange;
    covers.gray = profile_with({{45, 20}});
    const RingMeasurement m = measurement_from_covers(covers, 957, 523);
    EXPECT_EQ(m.ring_color, c.color);
    EXPECT_EQ(m.ring_radius, c.radius);
    EXPECT_EQ(m.ring_cover, c.cover);
    EXPECT_EQ(m.score, std::max(20, c.cover));
    EXPECT_EQ(m.center_x, 957.0);
    EXPECT_EQ(m.center_y, 523.0);
  }
}

RingMeasurement measurement(int target_radius, int target_cover, RingColor color, std::optional<int> ring_radius,
                            int ring_cover) {
  RingMeasurement m;
  m.center_x = 957.0;
  m.center_y = 523.0;
  m.target_radius = target_radius;
  m.target_cover = target_cover;
  m.ring_color = color;
  m.ring_radius = ring_radius;
  m.ring_cover = ring_cover;
  m.score = std::max(target_cover, ring_cover);
  return m;
}

TEST(RingsResult, FoundThresholds) {
  EXPECT_TRUE(measurement(40, 80, RingColor::none, std::nullopt, 0).found());
  EXPECT_FALSE(measurement(40, 79, RingColor::green, 50, 89).found());
  EXPECT_TRUE(measurement(40, 0, RingColor::orange, 50, 90).found());
}

TEST(RingsResult, GreenWindowAroundTheReferenceRadius) {
  struct Case {
    int target_cover;
    int ring_radius;
    bool green_ring;
  };
  // Target visible at 40: 28..50. Not visible: reference 42, so 30..52.
  const Case cases[] = {{80, 27, false}, {80, 28, true}, {80, 50, true}, {80, 51, false},
                        {79, 29, false}, {79, 30, true}, {79, 52, true}, {79, 53, false}};
  for (const auto& c : cases) {
    const core::Json r = rings_result(measurement(40, c.target_cover, RingColor::green, c.ring_radius, 100));
    EXPECT_EQ(r["green_ring"], c.green_ring) << c.target_cover << " " << c.ring_radius;
    EXPECT_EQ(r["green_sectors"], c.green_ring ? 33 : 0);
  }
}

TEST(RingsResult, MapsOfWorkedCases) {
  struct Case {
    const char* name;
    RingMeasurement best;
    const char* json;
  };
  const Case cases[] = {
      {"complete target, no colour", measurement(40, 108, RingColor::none, std::nullopt, 0),
       R"({"green_ring": false, "green_sectors": 0, "circle_center": [957.0, 523.0], "circle_radius": 40.0, )"
       R"("target_radius": 40.0, "target_visible": true, "target_cover": 108, "ring_color": null, )"
       R"("ring_cover": 0, "acquisition": "aim_point_rings"})"},
      {"coloured cover 89 is not accepted but gives the radius", measurement(40, 90, RingColor::green, 45, 89),
       R"({"green_ring": false, "green_sectors": 0, "circle_center": [957.0, 523.0], "circle_radius": 45.0, )"
       R"("target_radius": 40.0, "target_visible": true, "target_cover": 90, "ring_color": null, )"
       R"("ring_cover": 89, "acquisition": "aim_point_rings"})"},
      {"target not visible, green accepted", measurement(38, 40, RingColor::green, 44, 92),
       R"({"green_ring": true, "green_sectors": 31, "circle_center": [957.0, 523.0], "circle_radius": 44.0, )"
       R"("target_radius": null, "target_visible": false, "target_cover": 40, "ring_color": "green", )"
       R"("ring_cover": 92, "acquisition": "aim_point_rings"})"},
      {"orange accepted", measurement(40, 100, RingColor::orange, 40, 108),
       R"({"green_ring": false, "green_sectors": 0, "circle_center": [957.0, 523.0], "circle_radius": 40.0, )"
       R"("target_radius": 40.0, "target_visible": true, "target_cover": 100, "ring_color": "orange", )"
       R"("ring_cover": 108, "acquisition": "aim_point_rings"})"},
      {"full green", measurement(40, 100, RingColor::green, 40, 108),
       R"({"green_ring": true, "green_sectors": 36, "circle_center": [957.0, 523.0], "circle_radius": 40.0, )"
       R"("target_radius": 40.0, "target_visible": true, "target_cover": 100, "ring_color": "green", )"
       R"("ring_cover": 108, "acquisition": "aim_point_rings"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(core::dumps(rings_result(c.best)), c.json) << c.name;
}

// Measurements by centre for the search; every other centre sees nothing. Counts the calls.
struct FakeRings {
  std::map<std::pair<double, double>, RingMeasurement> at;
  std::vector<std::pair<double, double>> calls;

  std::vector<std::size_t> batches;  // sizes of the batches asked for

  RingMeasure measure() {
    return [this](const std::vector<RingCentre>& centres) {
      batches.push_back(centres.size());
      std::vector<RingMeasurement> measured;
      for (const RingCentre& c : centres) {
        calls.emplace_back(c.x, c.y);
        const auto it = at.find({c.x, c.y});
        RingMeasurement none;
        none.center_x = c.x;
        none.center_y = c.y;
        measured.push_back(it != at.end() ? it->second : none);
      }
      return measured;
    };
  }
  void place(double cx, double cy, int target_cover, int ring_cover = 0) {
    RingMeasurement m = measurement(40, target_cover, ring_cover ? RingColor::green : RingColor::none,
                                    ring_cover ? std::optional<int>(40) : std::nullopt, ring_cover);
    m.center_x = cx;
    m.center_y = cy;
    at[{cx, cy}] = m;
  }
};

TEST(SearchRings, WithoutRingsSearchesAtOnceThenOncePerPeriod) {
  FakeRings rings;
  RingCentreState state;
  core::FakeClock clock(100.0);
  EXPECT_FALSE(search_rings(state, clock, rings.measure()));
  EXPECT_EQ(rings.calls.size(), 26u);  // the cached centre and the 5 x 5 grid; no fine search
  EXPECT_DOUBLE_EQ(state.next_search, 100.4);
  EXPECT_EQ(state.x, AIM_CENTER_X);
  EXPECT_EQ(state.y, AIM_CENTER_Y);
  // The grid runs row by row (dy outer, dx inner) from (-6, -6).
  EXPECT_EQ(rings.calls[1], std::make_pair(954.0, 514.0));
  EXPECT_EQ(rings.calls[2], std::make_pair(957.0, 514.0));
  EXPECT_EQ(rings.calls[25], std::make_pair(966.0, 526.0));

  rings.calls.clear();
  clock.advance(0.39);
  EXPECT_FALSE(search_rings(state, clock, rings.measure()));
  EXPECT_EQ(rings.calls.size(), 1u);

  rings.calls.clear();
  clock.advance(0.01);
  EXPECT_FALSE(search_rings(state, clock, rings.measure()));
  EXPECT_EQ(rings.calls.size(), 26u);
}

TEST(SearchRings, FoundAtACoarsePointThenKeptThere) {
  FakeRings rings;
  rings.place(957, 523, 90);
  rings.place(958, 524, 100);  // a fine neighbour that scores higher
  RingCentreState state;
  core::FakeClock clock(5.0);
  const auto first = search_rings(state, clock, rings.measure());
  ASSERT_TRUE(first);
  EXPECT_EQ(rings.batches, (std::vector<std::size_t>{1, 25, 9}));  // fine around (957, 523)
  EXPECT_EQ(first->target_cover, 100);
  EXPECT_EQ(state.x, 958.0);
  EXPECT_EQ(state.y, 524.0);

  rings.calls.clear();
  rings.place(960, 520, 108);  // would score higher, but the cached centre is found
  clock.advance(10.0);
  ASSERT_TRUE(search_rings(state, clock, rings.measure()));
  EXPECT_EQ(rings.calls.size(), 1u);
  EXPECT_EQ(rings.calls[0], std::make_pair(958.0, 524.0));
}

TEST(SearchRings, TiesKeepTheEarlierMeasurement) {
  FakeRings rings;
  rings.place(963, 517, 90);
  rings.place(957, 523, 90);  // later in the grid, same score
  RingCentreState state;
  core::FakeClock clock(1.0);
  ASSERT_TRUE(search_rings(state, clock, rings.measure()));
  EXPECT_EQ(state.x, 963.0);
  EXPECT_EQ(state.y, 517.0);
}

TEST(SearchRings, AFoundPointGivesWayToAHigherScoreThatIsNotFound) {
  // Ranked by the larger cover alone: (954, 514) is found by its target cover 80, but (966, 526)
  // scores 89 with a coloured ring that is not accepted, so the search ends with nothing.
  FakeRings rings;
  rings.place(954, 514, 80);
  rings.place(966, 526, 0, 89);
  RingCentreState state;
  core::FakeClock clock(1.0);
  EXPECT_FALSE(search_rings(state, clock, rings.measure()));
  EXPECT_EQ(rings.calls.size(), 26u);
  EXPECT_EQ(state.x, AIM_CENTER_X);
  EXPECT_EQ(state.y, AIM_CENTER_Y);
}

// Water with distractors under the rings, the aim dot and noise over them.
cv::Mat ring_frame(const scene::AimRings& rings, double noise, std::uint64_t seed) {
  cv::Mat background(1080, 1920, CV_8UC3);
  scene::draw_water(background);
  scene::draw_distractors(background, 40, seed);
  scene::draw_aim_rings(background, rings);
  scene::Scene s;
  s.background = background;
  s.aim_dot = scene::AimDot::white;
  s.noise_sigma = noise;
  s.seed = seed;
  return scene::paint(s);
}

TEST(AimRings, OtherFrameSizesLeaveTheStateAlone) {
  RingCentreState state{955.0, 515.0, 7.0};
  core::FakeClock clock(100.0);
  const cv::Mat frame(1080, 1919, CV_8UC3, cv::Scalar::all(0));
  EXPECT_FALSE(aim_rings(frame, state, clock));
  EXPECT_EQ(state.x, 955.0);
  EXPECT_EQ(state.y, 515.0);
  EXPECT_EQ(state.next_search, 7.0);
  EXPECT_FALSE(aim_rings(cv::Mat(1080, 1920, CV_8UC3, cv::Scalar::all(0)).rowRange(0, 1079), state, clock));
}

TEST(AimRings, PaintedScenesGiveTheExpectedVerdicts) {
  struct Case {
    const char* name;
    cv::Point2d center;
    int target_radius;
    double target_cover;
    int ring_radius;
    scene::RingColour colour;
    double ring_cover;
    bool green_ring;
    bool target_visible;
    const char* ring_color;  // "" for null
  };
  using scene::RingColour;
  const Case cases[] = {
      {"green inside the window", {960, 520}, 40, 1.0, 45, RingColour::green, 1.0, true, true, "green"},
      {"green far outside", {963, 517}, 40, 1.0, 100, RingColour::green, 1.0, false, true, "green"},
      {"orange at the target", {954, 526}, 45, 1.0, 48, RingColour::orange, 1.0, false, true, "orange"},
      {"green, small target", {966, 514}, 34, 1.0, 30, RingColour::green, 1.0, true, true, "green"},
      {"partial target", {957, 523}, 46, 0.5, 40, RingColour::green, 1.0, true, false, "green"},
      {"partial coloured ring", {961, 519}, 40, 1.0, 44, RingColour::green, 0.6, false, true, ""},
      {"coloured ring alone", {959, 522}, 0, 0.0, 60, RingColour::green, 1.0, false, false, "green"},
  };
  std::uint64_t seed = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scene::AimRings rings;
    rings.center = c.center;
    rings.target_radius = c.target_radius;
    rings.target_cover = c.target_cover;
    rings.ring_radius = c.ring_radius;
    rings.ring_colour = c.colour;
    rings.ring_cover = c.ring_cover;
    rings.ring_thickness = 3;
    const cv::Mat frame = ring_frame(rings, 6.0, seed++);
    RingCentreState state;
    core::FakeClock clock(50.0);
    const auto result = aim_rings(frame, state, clock);
    ASSERT_TRUE(result);
    SCOPED_TRACE(core::dumps(*result));
    EXPECT_EQ((*result)["green_ring"], c.green_ring);
    EXPECT_EQ((*result)["target_visible"], c.target_visible);
    if (*c.ring_color) {
      EXPECT_EQ((*result)["ring_color"], c.ring_color);
      EXPECT_NEAR((*result)["circle_radius"].get<double>(), c.ring_radius, 2.0);
    } else {
      EXPECT_TRUE((*result)["ring_color"].is_null());
    }
    if (c.target_visible) {
      EXPECT_NEAR((*result)["target_radius"].get<double>(), c.target_radius, 1.0);
    }
    EXPECT_NEAR((*result)["circle_center"][0].get<double>(), c.center.x, 2.0);
    EXPECT_NEAR((*result)["circle_center"][1].get<double>(), c.center.y, 2.0);
    EXPECT_EQ(state.x, (*result)["circle_center"][0].get<double>());
    EXPECT_EQ(state.y, (*result)["circle_center"][1].get<double>());
  }
}

TEST(AimRings, NothingWithoutRings) {
  scene::AimRings none;
  none.target_radius = 0;
  none.ring_radius = 0;
  RingCentreState state;
  core::FakeClock clock(50.0);
  EXPECT_FALSE(aim_rings(ring_frame(none, 6.0, 3), state, clock));
  EXPECT_DOUBLE_EQ(state.next_search, 50.4);
}

TEST(AimRings, ProcessWideStateFollowsTheRings) {
  scene::AimRings rings;
  rings.center = {963, 523};
  rings.ring_radius = 44;
  rings.ring_thickness = 3;
  const auto result = aim_rings(ring_frame(rings, 4.0, 77));
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)["green_ring"], true);
}

}  // namespace
}  // namespace vision
