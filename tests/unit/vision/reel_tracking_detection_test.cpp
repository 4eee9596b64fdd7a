// One-frame reel detection on painted HUD frames: the roads and their reasons, the marker choice,
// the crop limits, key orders and the crop stamp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "core/json.h"
#include "reel_tracking_fixture.h"
#include "vision/reel/reel_colour.h"
#include "vision/reel/reel_detection.h"
#include "vision/reel/reel_reading.h"

namespace {

using reel_test::painted;
using scene::MarkerColour;
using vision::BarWidthArg;
using vision::ReelDetectOptions;

std::vector<std::string> keys(const core::Json& map) {
  std::vector<std::string> out;
  for (const auto& item : map.items()) out.push_back(item.key());
  return out;
}

template <std::size_t N>
std::vector<std::string> names(const std::array<std::string_view, N>& list) {
  return {list.begin(), list.end()};
}

core::Json detect(const cv::Mat& frame, cv::Point anchor, const ReelDetectOptions& options, core::Json& diagnostic) {
  return vision::detect_reel(frame, anchor.x, anchor.y, options, &diagnostic);
}

ReelDetectOptions forbid_overlay(std::optional<double> legacy_width = std::nullopt) {
  ReelDetectOptions o;
  o.bar_width = BarWidthArg::forbid_overlay();
  o.legacy_width = legacy_width;
  return o;
}

ReelDetectOptions learnt_width(double width) {
  ReelDetectOptions o;
  o.bar_width = BarWidthArg::of(width);
  return o;
}

// The HUD with its marker drawn by hand: the left half of its columns in hue `left_hue`, the right
// half in `right_hue`.
cv::Mat split_marker_frame(scene::ReelHud hud, int left_hue, int right_hue) {
  hud.marker = false;
  cv::Mat frame = reel_test::water().clone();
  scene::draw_reel_hud(frame, hud);
  EXPECT_EQ(hud.marker_width % 2, 0);
  const int half = hud.marker_width / 2;
  const cv::Point origin = hud.anchor + cv::Point(hud.marker_left, hud.marker_top);
  cv::rectangle(frame, cv::Rect(origin.x, origin.y, half, hud.marker_height), reel_test::bgr_of_hue(left_hue),
                cv::FILLED);
  cv::rectangle(frame, cv::Rect(origin.x + half, origin.y, hud.marker_width - half, hud.marker_height),
                reel_test::bgr_of_hue(right_hue), cv::FILLED);
  reel_test::add_noise(frame, hud.anchor, 3.0, 11);
  return frame;
}

// An opaque bar whose interior rows 7..11 are covered by a black band, as when the stem and its
// shadow hide part of the bar: the default quantile sees the band, the wider one looks past it.
cv::Mat occluded_bar_frame() {
  const scene::ReelHud hud = reel_test::opaque(scene::ReelHud{});
  const scene::ReelHud marker_only = reel_test::marker_only(hud);
  cv::Mat frame = reel_test::water().clone();
  scene::draw_reel_hud(frame, hud);
  cv::rectangle(frame, cv::Rect(hud.anchor.x + hud.bar_left, hud.anchor.y + hud.bar_top + 7, hud.bar_width, 5),
                cv::Scalar(0, 0, 0), cv::FILLED);
  scene::draw_reel_hud(frame, marker_only);
  reel_test::add_noise(frame, hud.anchor, 3.0, 7);
  return frame;
}

struct RoadCase {
  const char* name;
  scene::ReelHud hud;
  ReelDetectOptions options;
  const char* method;
  const char* colour;
  bool icon;
  double bar;  // painted bar centre the reading must be within `slack` of
  double slack = 1.5;
};

std::vector<RoadCase> road_cases() {
  const scene::ReelHud translucent;
  scene::ReelHud no_icon = translucent;
  no_icon.fish_icon = false;
  const scene::ReelHud red_outside = [] {
    scene::ReelHud h;
    h.marker_colour = MarkerColour::red;
    h.marker_left = 160;
    return h;
  }();
  const scene::ReelHud red_inside = [] {
    scene::ReelHud h;
    h.marker_colour = MarkerColour::red;
    return h;
  }();
  scene::ReelHud yellow = translucent;
  yellow.marker_colour = MarkerColour::yellow;
  const scene::ReelHud opaque = reel_test::opaque(translucent);
  const double centre = reel_test::painted_centre(translucent);
  return {
      {"green translucent", translucent, {}, "overlay_edge_likelihood", "green", true, centre},
      {"green without icon", no_icon, {}, "overlay_edge_likelihood", "green", false, centre},
      {"yellow", yellow, {}, "overlay_edge_likelihood", "yellow", true, centre},
      {"red beside the bar", red_outside, {}, "overlay_edge_likelihood", "red", true, centre},
      // An opaque bar saturates the overlay's edge ratios over a few columns.
      {"opaque bar, overlay road", opaque, {}, "overlay_edge_likelihood", "green", true, centre, 2.0},
      {"opaque bar, paired edges", opaque, forbid_overlay(62.0), "background_cancelled_paired_rectangle_edges", "green",
       true, centre},
      {"learnt width on the overlay road", translucent, learnt_width(62.0), "overlay_edge_likelihood", "green", true,
       centre},
  };
}

TEST(ReelDetection, RoadsOnPaintedHud) {
  for (const RoadCase& c : road_cases()) {
    SCOPED_TRACE(c.name);
    core::Json diagnostic;
    const core::Json reading = detect(painted(c.hud), c.hud.anchor, c.options, diagnostic);
    ASSERT_FALSE(reading.empty());
    EXPECT_EQ(reading["method"], c.method);
    EXPECT_EQ(reading["marker_color"], c.colour);
    EXPECT_EQ(reading["fish_icon"], c.icon);
    EXPECT_TRUE(reading["bar_color_consistent"].get<bool>());
    EXPECT_NEAR(reading["bar"].get<double>(), c.bar, c.slack);
    EXPECT_DOUBLE_EQ(reading["fish"].get<double>(), c.hud.marker_left + 2.5);
    EXPECT_EQ(reading["marker_candidates"], 1);
    EXPECT_EQ(diagnostic["reason"], "reel_geometry");
    EXPECT_EQ(diagnostic["marker_color"], c.colour);
    const bool overlay = std::string(c.method) == "overlay_edge_likelihood";
    EXPECT_EQ(keys(reading), overlay ? names(vision::kOverlayReadingKeys) : names(vision::kPairedReadingKeys));
    const std::vector<std::string> overlay_diagnostic{"reason", "marker_candidates", "bar_score", "marker_color",
                                                      "fish_icon"};
    const std::vector<std::string> paired_diagnostic{
        "reason", "marker_candidates", "bar_score", "bright_stripe_pixels", "marker_color", "fish_icon"};
    EXPECT_EQ(keys(diagnostic), overlay ? overlay_diagnostic : paired_diagnostic);
  }
}

TEST(ReelDetection, InconsistentOverlayFallsBackToPairedEdges) {
  // A red marker at the bar's centre: only the relaxed overlay pass can take that bar, and its
  // reading contradicts the colour, so the paired-edge search decides.
  scene::ReelHud hud;
  hud.marker_colour = MarkerColour::red;
  const cv::Mat frame = painted(hud);
  struct Case {
    ReelDetectOptions options;
    bool width_assumed;
    int width;
  } cases[] = {{{}, true, 50}, {learnt_width(0.0), true, 50}, {learnt_width(62.0), false, 62}};
  for (const Case& c : cases) {
    core::Json diagnostic;
    const core::Json reading = detect(frame, hud.anchor, c.options, diagnostic);
    ASSERT_FALSE(reading.empty());
    EXPECT_EQ(reading["method"], "paired_edges_fallback");
    EXPECT_EQ(reading["width_assumed"], c.width_assumed);
    EXPECT_EQ(reading["bar_width"], c.width);
    EXPECT_TRUE(reading["bar_color_consistent"].get<bool>());
    std::vector<std::string> expected = names(vision::kPairedReadingKeys);
    expected.push_back("width_assumed");
    EXPECT_EQ(keys(reading), expected);
    EXPECT_EQ(diagnostic["reason"], "reel_geometry");
    EXPECT_EQ(diagnostic.count("bright_stripe_pixels"), 1u);  // the paired road wrote it last
  }
}

TEST(ReelDetection, GreenMarkerRetriesWithTheWiderQuantile) {
  const scene::ReelHud hud = reel_test::opaque(scene::ReelHud{});
  core::Json diagnostic;
  const core::Json retried = detect(occluded_bar_frame(), hud.anchor, forbid_overlay(62.0), diagnostic);
  ASSERT_FALSE(retried.empty());
  EXPECT_EQ(retried["method"], "green_stem_and_partially_occluded_paired_edges");
  EXPECT_EQ(retried["contrast_quantile"], 0.5);
  EXPECT_NEAR(retried["bar"].get<double>(), reel_test::painted_centre(hud), 1.5);

  // The same band under a yellow marker: searched at 0.25 only, whatever the caller asks.
  scene::ReelHud yellow = hud;
  yellow.marker_colour = MarkerColour::yellow;
  ReelDetectOptions wide = forbid_overlay(62.0);
  wide.quantile = 0.5;
  cv::Mat frame = occluded_bar_frame();
  scene::ReelHud recolour = reel_test::marker_only(yellow);
  recolour.fish_icon = false;
  scene::draw_reel_hud(frame, recolour);
  EXPECT_TRUE(detect(frame, hud.anchor, wide, diagnostic).empty());
  EXPECT_EQ(diagnostic["reason"], "control_rectangle_uncertain");

  // No bar at all: both attempts fail and the reason is the paired road's.
  scene::ReelHud bare = hud;
  bare.bar = false;
  const core::Json none = detect(painted(bare), bare.anchor, forbid_overlay(), diagnostic);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(keys(diagnostic),
            (std::vector<std::string>{"reason", "marker_candidates", "bar_score", "bright_stripe_pixels"}));
  EXPECT_EQ(diagnostic["reason"], "control_rectangle_uncertain");
}

TEST(ReelDetection, FailuresAndTheirReasons) {
  const cv::Mat& water = reel_test::water();
  const int w = water.cols;
  const int h = water.rows;
  struct Case {
    cv::Point anchor;
    const char* reason;
  } cases[] = {
      {{49, 500}, "invalid_reel_crop"},
      {{500, 64}, "invalid_reel_crop"},
      {{w - 249, 500}, "invalid_reel_crop"},
      {{500, h + 6}, "invalid_reel_crop"},
      {{w - 250, 500}, "colored_fish_marker_missing"},  // crop touches the right edge
      {{500, h + 5}, "colored_fish_marker_missing"},    // crop ends on the last row
      {{50, 65}, "colored_fish_marker_missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.anchor);
    core::Json diagnostic = {{"stale", 1}};
    EXPECT_TRUE(detect(water, c.anchor, {}, diagnostic).empty());
    EXPECT_EQ(diagnostic["reason"], c.reason);
    EXPECT_EQ(diagnostic.count("stale"), 0u);
    if (std::string(c.reason) == "colored_fish_marker_missing") EXPECT_EQ(diagnostic["marker_candidates"], 0);
    else EXPECT_EQ(keys(diagnostic), std::vector<std::string>{"reason"});
  }
  scene::ReelHud no_marker;
  no_marker.marker = false;
  core::Json diagnostic;
  EXPECT_TRUE(detect(painted(no_marker), no_marker.anchor, {}, diagnostic).empty());
  EXPECT_EQ(diagnostic, (core::Json{{"reason", "colored_fish_marker_missing"}, {"marker_candidates", 0}}));
  // Without a map of its own the call still works.
  EXPECT_TRUE(vision::detect_reel(water, 49, 500).empty());
}

TEST(ReelDetection, SplitRedMarkerIsRed) {
  // Half the marker at hue 2 and half at hue 178: one red marker. Taken as plain numbers its
  // median would be 90 and the marker "green", which would demand a bar over it.
  scene::ReelHud hud;
  hud.marker_left = 160;  // beside the bar: right for red, wrong for green
  for (auto [left_hue, right_hue, median] :
       {std::tuple{2, 178, 0.0}, std::tuple{178, 178, 178.0}, std::tuple{5, 175, 0.0}}) {
    core::Json diagnostic;
    const core::Json reading = detect(split_marker_frame(hud, left_hue, right_hue), hud.anchor, {}, diagnostic);
    ASSERT_FALSE(reading.empty()) << left_hue;
    EXPECT_EQ(reading["marker_color"], "red");
    EXPECT_EQ(reading["marker_hsv"][0].get<double>(), median);
    EXPECT_EQ(reading["method"], "overlay_edge_likelihood");
    EXPECT_NEAR(reading["bar"].get<double>(), reel_test::painted_centre(hud), 1.5);
  }
}

TEST(ReelDetection, HueMedianAndColourNames) {
  struct Case {
    std::vector<double> hues;
    double median;
    const char* colour;
  } cases[] = {
      {{9.0, 10.0}, 9.5, "red"},      {{10.0}, 10.0, "yellow"},
      {{37.0, 38.0}, 37.5, "yellow"}, {{38.0}, 38.0, "green"},
      {{170.0}, 170.0, "red"},        {{2.0, 178.0}, 0.0, "red"},
      {{172.0, 176.0}, 174.0, "red"}, {{60.0, 62.0, 95.0}, 62.0, "green"},
      {{170.0, 95.0}, 42.5, "green"}, {{179.0}, 179.0, "red"},
  };
  for (const Case& c : cases) {
    const double median = vision::coloured_hue_median(c.hues);
    EXPECT_EQ(median, c.median) << c.hues.front();
    EXPECT_EQ(vision::colour_name(median), c.colour) << c.hues.front();
  }
}

TEST(ReelDetection, MarkerShapeLimits) {
  // A dark frame with one green box in the reel crop of anchor (100, 100) (crop origin (50, 35)).
  struct Case {
    int width, height, top;  // top in crop rows
    bool drop_corner;        // one pixel short of the box
    bool candidate;
  } cases[] = {
      {2, 9, 25, false, true},   {2, 9, 25, true, false},  // area 18 passes, 17 not
      {2, 8, 25, false, false},  {11, 20, 20, false, false}, {10, 14, 22, false, false},
      {10, 15, 22, false, true}, {2, 25, 17, false, true},   {2, 26, 17, false, false},
      {2, 15, 15, false, true},  {2, 15, 29, false, true},   // centroid rows 22.0 and 36.0
      {2, 10, 17, false, false}, {2, 10, 32, false, false},  // centroid rows 21.5 and 36.5
  };
  for (const Case& c : cases) {
    cv::Mat image(200, 600, CV_8UC3, cv::Scalar(30, 30, 30));
    const cv::Rect box(50 + 150, 35 + c.top, c.width, c.height);
    cv::rectangle(image, box, cv::Scalar(60, 210, 60), cv::FILLED);
    if (c.drop_corner) image.at<cv::Vec3b>(box.y, box.x) = cv::Vec3b(30, 30, 30);
    const cv::Mat crop = image(cv::Rect(50, 35, 300, 60));
    EXPECT_EQ(vision::marker_candidates(crop, image, 50, 35).size(), c.candidate ? 1u : 0u)
        << c.width << "x" << c.height << " top " << c.top << (c.drop_corner ? " short" : "");
  }
}

TEST(ReelDetection, MarkerChoice) {
  // Without noise the quality is exact: icon 1000 + value 210 + 0.1 x saturation 184 + 0.3 x 80
  // (area 90 capped) - 4 x width 6.
  scene::ReelHud hud;
  cv::Mat clean = reel_test::water().clone();
  scene::draw_reel_hud(clean, hud);
  const cv::Rect crop_box(hud.anchor.x - 50, hud.anchor.y - 65, 300, 60);
  auto candidates = vision::marker_candidates(clean(crop_box), clean, crop_box.x, crop_box.y);
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0].hsv_value, (std::array<double, 3>{60.0, 182.0, 210.0}));
  EXPECT_NEAR(candidates[0].marker_quality, 1000.0 + 210.0 + 18.2 + 24.0 - 24.0, 1e-9);

  // A brighter, larger marker without the icon still loses to the one with it.
  scene::ReelHud rival = reel_test::marker_only(hud);
  rival.fish_icon = false;
  rival.marker_left = 200;
  rival.marker_width = 4;
  rival.marker_height = 22;
  rival.marker_top = -46;
  rival.marker_tint = cv::Scalar(0, 255, 0);
  cv::Mat two = painted(hud);
  scene::draw_reel_hud(two, rival);
  core::Json diagnostic;
  const core::Json reading = detect(two, hud.anchor, {}, diagnostic);
  ASSERT_FALSE(reading.empty()) << diagnostic.dump();
  EXPECT_EQ(reading["marker_candidates"], 2);
  EXPECT_EQ(reading["fish_icon"], true);
  EXPECT_DOUBLE_EQ(reading["fish"].get<double>(), 100.5);

  // Two equal markers: the lower label (the left one) wins.
  scene::ReelHud twin = rival;
  twin.marker_tint.reset();
  twin.marker_width = hud.marker_width;
  twin.marker_height = hud.marker_height;
  twin.marker_top = hud.marker_top;
  scene::ReelHud plain = hud;
  plain.fish_icon = false;
  plain.bar = false;
  cv::Mat equal = reel_test::water().clone();
  scene::draw_reel_hud(equal, plain);
  scene::draw_reel_hud(equal, twin);
  candidates = vision::marker_candidates(equal(crop_box), equal, crop_box.x, crop_box.y);
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0].marker_quality, candidates[1].marker_quality);
  EXPECT_EQ(vision::choose_marker(candidates), &candidates[0]);
  EXPECT_LT(candidates[0].center_x, candidates[1].center_x);
}

TEST(ReelDetection, EqualCropsGiveEqualStamps) {
  const scene::ReelHud hud;
  const cv::Mat frame = painted(hud);
  const cv::Point elsewhere(400, 300);
  cv::Mat moved = reel_test::water().clone();
  frame(cv::Rect(hud.anchor.x - 50, hud.anchor.y - 65, 300, 60))
      .copyTo(moved(cv::Rect(elsewhere.x - 50, elsewhere.y - 65, 300, 60)));
  core::Json d1, d2;
  const core::Json a = detect(frame, hud.anchor, {}, d1);
  const core::Json b = detect(moved, elsewhere, {}, d2);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);  // positions are anchor-relative, so the readings agree entirely

  core::Json paired_a = detect(frame, hud.anchor, forbid_overlay(), d1);
  EXPECT_EQ(paired_a["reel_stamp"], a["reel_stamp"]);

  moved.at<cv::Vec3b>(elsewhere.y - 10, elsewhere.x + 200)[0] ^= 1;
  EXPECT_NE(detect(moved, elsewhere, {}, d2)["reel_stamp"], a["reel_stamp"]);
}

}  // namespace
