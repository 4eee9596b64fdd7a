// Reel reading and diagnostic maps: key orders and values as text snapshots, the colour rules and
// the crop stamp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "core/json.h"
#include "core/pyjson.h"
#include "vision/reel/reel_reading.h"

namespace {

using core::dumps;

vision::MarkerCandidate sample_marker() {
  vision::MarkerCandidate m;
  m.center_x = 130.5;
  m.center_y = 30.0;
  m.left = 128;
  m.width = 6;
  m.top = 23;
  m.height = 15;
  m.icon = true;
  m.hsv_value = {2.0, 200.0, 220.0};
  return m;
}

vision::PairedEdgeResult sample_search() {
  vision::PairedEdgeResult s;
  s.best = vision::PairedEdgeRect{126.0, 124.0, 99, 21, 19, 30.0, 40.0, 40.0, 1.0};
  s.best_tracking_score = 123.5;
  s.width = 50;
  return s;
}

std::vector<std::string> keys_of(const core::Json& j) {
  std::vector<std::string> keys;
  for (const auto& item : j.items()) keys.push_back(item.key());
  return keys;
}

template <std::size_t N>
std::vector<std::string> as_strings(const std::array<std::string_view, N>& keys) {
  return {keys.begin(), keys.end()};
}

TEST(ReelReading, PairedEdgeReadingSnapshot) {
  const core::Json reading = vision::paired_reading(sample_search(), sample_marker(), "red", 2, 0.25, 3735928559u);
  EXPECT_EQ(dumps(reading), R"({"fish": 80.5, "bar": 74.0, "error": 6.5, "bar_score": 126.0, "bar_width": 50, )"
                            R"("bar_height": 19, "bar_tracking_score": 123.5, "bar_rect": [49, -44, 50, 19], )"
                            R"("bar_horizontal_score": 30.0, "bar_left_edge": 40.0, "bar_right_edge": 40.0, )"
                            R"("bar_pixel_support": 1.0, "bar_color_consistent": true, )"
                            R"("marker_bbox": [78, -42, 6, 15], "marker_hsv": [2.0, 200.0, 220.0], )"
                            R"("marker_color": "red", "fish_icon": true, "marker_candidates": 2, )"
                            R"("bright_stripe_pixels": 0, "adaptive_stripe_filter": false, )"
                            R"("rectangle_signal": "minimum_rgb_channel", )"
                            R"("marker_segmentation": "separate_hue_components", "reel_stamp": 3735928559, )"
                            R"("contrast_quantile": 0.25, "method": "background_cancelled_paired_rectangle_edges"})");
  EXPECT_EQ(keys_of(reading), as_strings(vision::kPairedReadingKeys));
}

TEST(ReelReading, GreenRetryAndFallbackMethods) {
  vision::PairedEdgeResult search = sample_search();
  search.adaptive_stripe = true;
  core::Json retry = vision::paired_reading(search, sample_marker(), "green", 1, 0.5, 1u);
  EXPECT_EQ(retry["method"], "green_stem_and_partially_occluded_paired_edges");
  EXPECT_EQ(retry["contrast_quantile"], 0.5);
  EXPECT_EQ(retry["adaptive_stripe_filter"], true);
  EXPECT_EQ(retry["bar_color_consistent"], true);  // |130.5 - 124| = 6.5 <= 25 + 3

  core::Json fallback = vision::paired_reading(search, sample_marker(), "red", 1, 0.25, 1u);
  vision::mark_paired_fallback(fallback, true);
  std::vector<std::string> expected = as_strings(vision::kPairedReadingKeys);
  expected.push_back("width_assumed");
  EXPECT_EQ(keys_of(fallback), expected);  // "method" stays 25th, "width_assumed" is 26th
  EXPECT_EQ(fallback["method"], "paired_edges_fallback");
  EXPECT_EQ(fallback["width_assumed"], true);

  core::Json empty = core::Json::object();
  vision::mark_paired_fallback(empty, false);
  EXPECT_EQ(dumps(empty), "{}");
}

TEST(ReelReading, NoRectangleGivesTheEmptyMap) {
  vision::PairedEdgeResult search = sample_search();
  search.best.reset();
  EXPECT_EQ(dumps(vision::paired_reading(search, sample_marker(), "red", 1, 0.25, 1u)), "{}");
}

TEST(ReelReading, OverlayReadingSnapshot) {
  const vision::OverlayRectangle best{1.75, 60, 122, 91.0, 62, 0.33, 0.875, 1.25};
  const core::Json reading = vision::overlay_reading(best, 20, sample_marker(), "yellow", 1, 7u);
  EXPECT_EQ(dumps(reading), R"({"fish": 80.5, "bar": 41.0, "error": 39.5, "bar_score": 8.75, "bar_width": 62, )"
                            R"("bar_height": 19, "bar_tracking_score": 8.75, "bar_rect": [10, -45, 62, 19], )"
                            R"("bar_left_edge": 0.875, "bar_right_edge": 1.25, "overlay_amplitude": 0.33, )"
                            R"("overlay_top": 20, "bar_color_consistent": true, )"
                            R"("marker_bbox": [78, -42, 6, 15], "marker_hsv": [2.0, 200.0, 220.0], )"
                            R"("marker_color": "yellow", "fish_icon": true, "marker_candidates": 1, )"
                            R"("rectangle_signal": "translucent_overlay_edges", )"
                            R"("marker_segmentation": "separate_hue_components", "reel_stamp": 7, )"
                            R"("contrast_quantile": 0.25, "method": "overlay_edge_likelihood"})");
  EXPECT_EQ(keys_of(reading), as_strings(vision::kOverlayReadingKeys));
}

TEST(ReelReading, ErrorIsFishMinusBarExactly) {
  vision::MarkerCandidate marker = sample_marker();
  marker.center_x = 133.1;
  vision::PairedEdgeResult search = sample_search();
  search.best->center = 277.3;
  const core::Json reading = vision::paired_reading(search, marker, "red", 1, 0.25, 0u);
  EXPECT_EQ(reading["error"].get<double>(), reading["fish"].get<double>() - reading["bar"].get<double>());
  EXPECT_EQ(reading["bar_rect"][2], reading["bar_width"]);
}

TEST(ReelReading, ColourRules) {
  struct Case {
    const char* colour;
    double distance;
    bool paired, overlay;
  };
  // Width 50: green within 28.0, red at least 17.0.
  for (const Case& c : std::vector<Case>{{"green", 28.0, true, true},
                                         {"green", 28.5, false, false},
                                         {"red", 17.0, true, true},
                                         {"red", 16.5, true, false},
                                         {"red", 0.0, true, false},
                                         {"yellow", 0.0, true, true},
                                         {"yellow", 200.0, true, true}}) {
    EXPECT_EQ(vision::paired_color_consistent(c.colour, 100.0 + c.distance, 100.0, 50.0), c.paired)
        << c.colour << " " << c.distance;
    EXPECT_EQ(vision::overlay_color_consistent(c.colour, 100.0 - c.distance, 100.0, 50.0), c.overlay)
        << c.colour << " " << c.distance;
  }
}

TEST(ReelDiagnostic, KeyOrdersOfEachOutcome) {
  core::Json d = {{"previous_bar", 3.0}, {"reason", "old"}};
  vision::start_reel_diagnostic(d);
  EXPECT_EQ(dumps(d), R"({"reason": "invalid_reel_crop"})");

  vision::note_marker_candidates(d, 0);
  EXPECT_EQ(dumps(d), R"({"reason": "colored_fish_marker_missing", "marker_candidates": 0})");

  vision::PairedEdgeResult none;
  none.stripe_pixels = 12;
  vision::start_reel_diagnostic(d);
  vision::note_marker_candidates(d, 3);
  vision::note_paired_search(d, none);
  EXPECT_EQ(dumps(d), R"({"reason": "control_rectangle_uncertain", "marker_candidates": 3, )"
                      R"("bar_score": null, "bright_stripe_pixels": 12})");

  vision::start_reel_diagnostic(d);
  vision::note_marker_candidates(d, 3);
  vision::note_paired_search(d, sample_search());
  vision::note_reel_geometry(d, "red", true, 126.0);
  EXPECT_EQ(dumps(d), R"({"reason": "reel_geometry", "marker_candidates": 3, "bar_score": 126.0, )"
                      R"("bright_stripe_pixels": 0, "marker_color": "red", "fish_icon": true})");

  vision::start_reel_diagnostic(d);
  vision::note_marker_candidates(d, 2);
  vision::note_overlay_search(d, vision::OverlayRectangle{1.5, 3, 65, 34.0, 62, 0.12, 0.75, 0.75}, 2);
  EXPECT_EQ(dumps(d), R"({"reason": "control_rectangle_uncertain", "marker_candidates": 2, )"
                      R"("bar_score": 7.5})");
  vision::note_overlay_search(d, std::nullopt, 2);
  EXPECT_EQ(dumps(d), R"({"reason": "control_rectangle_uncertain", "marker_candidates": 2, )"
                      R"("bar_score": null})");
}

TEST(ReelStamp, Crc32OfTheCropBytesRowByRow) {
  const cv::Mat zeros(60, 300, CV_8UC3, cv::Scalar::all(0));
  EXPECT_EQ(vision::reel_stamp(zeros), 2038640999u);

  cv::Mat counting(60, 300, CV_8UC3);
  for (int i = 0; i < 54000; ++i) counting.data[i] = static_cast<uchar>(i % 251);
  EXPECT_EQ(vision::reel_stamp(counting), 2120042430u);

  // A view into a larger frame stamps like its own copy.
  cv::Mat frame(200, 500, CV_8UC3, cv::Scalar(9, 8, 7));
  counting.copyTo(frame(cv::Rect(40, 70, 300, 60)));
  EXPECT_EQ(vision::reel_stamp(frame(cv::Rect(40, 70, 300, 60))), 2120042430u);
  counting.at<cv::Vec3b>(59, 299)[2] ^= 1;
  EXPECT_NE(vision::reel_stamp(counting), 2120042430u);
}

}  // namespace
