// The paired-edge bar search on synthetic reel crops: a flat HUD background (minimum channel 50), a
// track 19 rows high (40) and an opaque tinted bar (80) over it, so that every contrast is known.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/reel/paired_edge_signal.h"
#include "vision/reel/paired_edges.h"

namespace {

using vision::MarkerCandidate;
using vision::paired_edge_search;
using vision::PairedEdgeOptions;

constexpr int kTrackTop = 21;
const cv::Scalar kBackground{90, 70, 50};
const cv::Scalar kTrackColour{60, 50, 40};
const cv::Scalar kBarColour{80, 140, 170};

cv::Mat bar_crop(int bar_left, int bar_width = 50) {
  cv::Mat crop(60, 300, CV_8UC3, kBackground);
  crop(cv::Rect(0, kTrackTop, 300, 19)).setTo(kTrackColour);
  const int left = std::max(0, bar_left);
  const int right = std::min(300, bar_left + bar_width);
  if (right > left) crop(cv::Rect(left, kTrackTop, right - left, 19)).setTo(kBarColour);
  return crop;
}

// A marker centred at `fish` on row 30 (tops 18..22). Its box lies at the right end of the track,
// where painting it out changes nothing, unless a test gives one.
MarkerCandidate marker_at(double fish, int left = 280, int width = 5, double value = 220.0) {
  MarkerCandidate m;
  m.center_x = fish;
  m.center_y = 30.0;
  m.left = left;
  m.width = width;
  m.top = 23;
  m.height = 15;
  m.hsv_value = {0.0, 200.0, value};
  return m;
}

// Bar at 100..149: left edge full for starts 98..101, right edge for 99..102, so starts 99, 100 and
// 101 tie and the lowest (99, centre 124) wins. Inside contrast 30, outside -10: pixel score
// 30 + 1.2 x 2 x 40 = 126.
TEST(PairedEdgeSearch, CleanBarTiesGoToTheLowestStart) {
  const auto result = paired_edge_search(bar_crop(100), marker_at(200.0), "red", {});
  ASSERT_TRUE(result.best);
  EXPECT_EQ(result.width, 50);
  EXPECT_EQ(result.best->start, 99);
  EXPECT_EQ(result.best->center, 124.0);
  EXPECT_EQ(result.best->top, kTrackTop);
  EXPECT_EQ(result.best->height, 19);
  EXPECT_DOUBLE_EQ(result.best->pixel_score, 126.0);
  EXPECT_DOUBLE_EQ(result.best->horizontal, 30.0);
  EXPECT_DOUBLE_EQ(result.best->left_edge, 40.0);
  EXPECT_DOUBLE_EQ(result.best->right_edge, 40.0);
  EXPECT_EQ(result.best->support, 1.0);
  EXPECT_EQ(result.best_tracking_score, result.best->pixel_score);
  EXPECT_EQ(result.stripe_pixels, 0);
  EXPECT_FALSE(result.adaptive_stripe);
}

TEST(PairedEdgeSearch, TrackingPenaltyTable) {
  // Predictions left of the winner's centre (124), so that the tied starts keep their order.
  struct Case {
    double previous;
    double penalty;
  };
  const cv::Mat crop = bar_crop(100);
  for (const Case& c : std::vector<Case>{{109.0, 0.0}, {99.0, 2.5}, {61.0, 12.0}, {24.0, 12.0}}) {
    PairedEdgeOptions options;
    options.previous_bar = c.previous;
    const auto result = paired_edge_search(crop, marker_at(200.0), "red", options);
    ASSERT_TRUE(result.best) << c.previous;
    EXPECT_EQ(result.best->start, 99) << c.previous;
    EXPECT_DOUBLE_EQ(result.best_tracking_score, result.best->pixel_score - c.penalty) << c.previous;
  }
}

TEST(PairedEdgeSearch, RangeAndGreenRuleExcludeCentres) {
  struct Case {
    std::string name;
    int bar_left;
    std::string colour;
    double fish;
    std::optional<vision::BarRange> range;
    double expect_center;  // < 0: the winner is some other, weaker rectangle
  };
  const std::vector<Case> table{
      {"range low end included", 100, "red", 200.0, vision::BarRange{124.0, 140.0}, 124.0},
      {"range low end excluded", 100, "red", 200.0, vision::BarRange{124.5, 140.0}, 125.0},
      {"range high end included", 100, "red", 200.0, vision::BarRange{100.0, 124.0}, 124.0},
      {"range high end excluded", 100, "red", 200.0, vision::BarRange{100.0, 123.5}, -1.0},
      // Green at 120 with width 50: centres 92..148 only.
      {"green: 91 excluded, 92 allowed", 67, "green", 120.0, std::nullopt, 92.0},
      {"red: no rule", 67, "red", 120.0, std::nullopt, 91.0},
      {"green: 148 allowed", 124, "green", 120.0, std::nullopt, 148.0},
      {"green: 149 and beyond excluded", 125, "green", 120.0, std::nullopt, -1.0},
  };
  for (const Case& c : table) {
    PairedEdgeOptions options;
    options.bar_range = c.range;
    const auto result = paired_edge_search(bar_crop(c.bar_left), marker_at(c.fish), c.colour, options);
    ASSERT_TRUE(result.best) << c.name;
    if (c.expect_center >= 0.0) {
      EXPECT_EQ(result.best->center, c.expect_center) << c.name;
      EXPECT_DOUBLE_EQ(result.best->pixel_score, 126.0) << c.name;
    } else {
      EXPECT_LT(result.best->pixel_score, 100.0) << c.name;
      EXPECT_GT(result.best->pixel_score, -1000000.0) << c.name;
    }
  }
}

TEST(PairedEdgeSearch, ExcludedEverywhereCarriesTheExclusionScore) {
  const auto result = paired_edge_search(bar_crop(100), marker_at(600.0), "green", {});
  ASSERT_TRUE(result.best);
  EXPECT_EQ(result.best->pixel_score, -1000000.0);
  EXPECT_EQ(result.best->start, 0);
}

TEST(PairedEdgeSearch, EqualScoresKeepTheFirstPairAndTheLowestStart) {
  // Every row alike: no vertical contrast anywhere, so every rectangle scores -60 (no support).
  cv::Mat crop(60, 300, CV_8UC3, kTrackColour);
  crop.colRange(100, 150).setTo(kBarColour);
  const auto result = paired_edge_search(crop, marker_at(200.0), "red", {});
  ASSERT_TRUE(result.best);
  EXPECT_EQ(result.best->pixel_score, -60.0);
  EXPECT_EQ(result.best->start, 0);
  EXPECT_EQ(result.best->top, 18);
  EXPECT_EQ(result.best->height, 17);
}

TEST(PairedEdgeSearch, WidthFromTheLegacyWidth) {
  struct Case {
    std::optional<double> legacy;
    int width;
    bool searched;
  };
  const cv::Mat crop = bar_crop(100);
  for (const Case& c : std::vector<Case>{{std::nullopt, 50, true},
                                         {0.0, 50, true},
                                         {62.5, 62, true},
                                         {63.5, 64, true},
                                         {7.0, 7, true},
                                         {6.4, 6, false},
                                         {300.0, 300, true},
                                         {301.0, 301, false}}) {
    PairedEdgeOptions options;
    options.legacy_width = c.legacy;
    const auto result = paired_edge_search(crop, marker_at(200.0), "red", options);
    EXPECT_EQ(result.width, c.width);
    EXPECT_EQ(result.best.has_value(), c.searched) << c.width;
  }
}

TEST(PairedEdgeSearch, AdaptiveStripeModeForDarkGreenMarkersOnly) {
  const cv::Mat crop = bar_crop(100);
  EXPECT_TRUE(paired_edge_search(crop, marker_at(124.0, 280, 5, 174.9), "green", {}).adaptive_stripe);
  EXPECT_FALSE(paired_edge_search(crop, marker_at(124.0, 280, 5, 175.0), "green", {}).adaptive_stripe);
  EXPECT_FALSE(paired_edge_search(crop, marker_at(124.0, 280, 5, 100.0), "red", {}).adaptive_stripe);
}

TEST(PairedEdgeGeometry, TopRowsFromTheMarkerRow) {
  struct Case {
    double row;
    int begin, end;
  };
  for (const Case& c : std::vector<Case>{
           {22.5, 10, 15}, {23.5, 12, 17}, {30.0, 18, 23}, {36.0, 24, 29}, {10.0, 3, 3}, {50.0, 38, 41}}) {
    const vision::TopRows tops = vision::paired_edge_tops(c.row);
    EXPECT_EQ(tops.begin, c.begin) << c.row;
    EXPECT_EQ(tops.end, c.end) << c.row;
  }
}

TEST(PairedEdgeSignal, MarkerIsPaintedOutUnlessItsSpanTouchesTheCropEnds) {
  // Minimum channel = column / 2 (green); never neutral, so the stripe filter stays out.
  cv::Mat crop(60, 300, CV_8UC3);
  for (int c = 0; c < 300; ++c) crop.col(c).setTo(cv::Scalar(255, c / 2, 255));
  const auto at = [&](int left, int width, int column) {
    const auto prepared = vision::paired_edge_signal(crop, marker_at(0.0, left, width), "red");
    return prepared.signal.at<float>(30, column);
  };
  const auto blend = [](float left, float right, int a, int b, int c) {
    const float w = static_cast<float>(static_cast<double>(c - a + 1) / (b - a + 2));
    return left * (1.0f - w) + right * w;
  };
  // Box from column 3: span 1..10, blended between columns 0 and 11.
  EXPECT_FLOAT_EQ(at(3, 5, 5), blend(0.0f, 5.0f, 1, 10, 5));
  EXPECT_FLOAT_EQ(at(3, 5, 10), blend(0.0f, 5.0f, 1, 10, 10));
  // Box from column 2: the span starts at column 0, nothing is painted.
  EXPECT_FLOAT_EQ(at(2, 5, 5), 2.0f);
  // Box ending at 295: span 289..298, blended between columns 288 and 299.
  EXPECT_FLOAT_EQ(at(291, 5, 295), blend(144.0f, 149.0f, 289, 298, 295));
  // Box ending at 296: the span reaches column 299, nothing is painted.
  EXPECT_FLOAT_EQ(at(292, 5, 295), 147.0f);
}

}  // namespace
