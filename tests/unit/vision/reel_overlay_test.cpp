// The translucent bar likelihood search on synthetic crops: a flat track with a bar painted exactly
// as the overlay model says (every channel pulled toward 157 by the opacity).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/reel/reel_overlay.h"

namespace {

using vision::best_rectangle;
using vision::OverlayRectangle;

constexpr int kTop = 20;  // the track and bar rows: 20..38
constexpr int kHeight = 19;
const cv::Vec3b kTrack{100, 110, 120};

cv::Mat overlay_crop(int left, int width, double opacity, int cols = 300) {
  cv::Mat crop(60, cols, CV_8UC3, cv::Scalar(kTrack[0], kTrack[1], kTrack[2]));
  for (int r = kTop; r < kTop + kHeight; ++r)
    for (int c = std::max(0, left); c < std::min(cols, left + width); ++c)
      for (int ch = 0; ch < 3; ++ch)
        crop.at<cv::Vec3b>(r, c)[ch] = cv::saturate_cast<uchar>(kTrack[ch] + opacity * (157.0 - kTrack[ch]));
  return crop;
}

TEST(BestRectangle, UniformNeutralCropPicksThePreferredWidthAtItsFirstColumn) {
  const cv::Mat crop(60, 300, CV_8UC3, cv::Scalar::all(157));
  const auto found = best_rectangle(crop, kTop, kHeight);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->left, 3);
  EXPECT_EQ(found->right, 65);
  EXPECT_EQ(found->width, 62);
  EXPECT_EQ(found->center, 34.0);
  EXPECT_EQ(found->score, 0.0);
  EXPECT_EQ(found->amplitude, 0.12);  // later opacities only equal the score

  const std::vector<double> reversed{0.33, 0.12};
  const auto first_kept = best_rectangle(crop, kTop, kHeight, vision::reel_overlay::WIDTHS, {}, {}, reversed);
  ASSERT_TRUE(first_kept);
  EXPECT_EQ(first_kept->amplitude, 0.33);
}

// The edge samples skip columns j - 1 and j, so a clean edge ties over three positions: the first
// (leftmost) wins; among equal edge pairs the width nearest 62 wins (80 drawn: 78 found).
TEST(BestRectangle, PaintedBarFollowsTheTieRules) {
  struct Case {
    int left, width;
    int expect_left, expect_width;
  };
  for (const Case& c : std::vector<Case>{{100, 62, 99, 62}, {120, 80, 121, 78}, {60, 50, 59, 52}}) {
    const auto found = best_rectangle(overlay_crop(c.left, c.width, 0.33), kTop, kHeight);
    ASSERT_TRUE(found) << c.left;
    EXPECT_EQ(found->left, c.expect_left) << c.width;
    EXPECT_EQ(found->width, c.expect_width) << c.width;
    EXPECT_EQ(found->right, c.expect_left + c.expect_width);
    EXPECT_EQ(found->center, (found->left + found->right) / 2.0);
    EXPECT_EQ(found->amplitude, 0.33);
    EXPECT_EQ(found->score, 2.0 * std::min(found->left_gain, found->right_gain));
    EXPECT_GT(found->score, 1.6);
  }
}

TEST(BestRectangle, HiddenEdgeIsScoredOnlyAtTheSingleEdgeWidth) {
  const cv::Mat crop = overlay_crop(100, 62, 0.33);
  // Blocking column 100 hides edge positions 98..103 (the left edge); 162 hides 160..165 (the
  // right edge). Either way the width-62 rectangle scores 1.6 x its visible edge.
  const std::vector<int> left_blocked{100};
  for (int k : {100, 162}) {
    const std::vector<int> blocked{k};
    const auto found = best_rectangle(crop, kTop, kHeight, vision::reel_overlay::WIDTHS, blocked);
    ASSERT_TRUE(found) << k;
    EXPECT_EQ(found->left, 99) << k;
    EXPECT_EQ(found->right, 161) << k;
    const double visible = k == 100 ? found->right_gain : found->left_gain;
    EXPECT_EQ(found->score, static_cast<double>(1.6f * static_cast<float>(visible))) << k;
  }

  // A hidden edge at another width than the single-edge width is never scored.
  const std::vector<int> only_80{80};
  const auto wide = best_rectangle(overlay_crop(100, 80, 0.33), kTop, kHeight, only_80, left_blocked);
  ASSERT_TRUE(wide);
  EXPECT_FALSE(wide->left >= 98 && wide->left <= 103);
  EXPECT_LT(wide->score, 1.0);

  // Both edges hidden: never chosen.
  const std::vector<int> both{100, 162};
  const std::vector<int> only_62{62};
  const auto none_both = best_rectangle(crop, kTop, kHeight, only_62, both);
  if (none_both) {
    EXPECT_FALSE(none_both->left >= 98 && none_both->left <= 103 && none_both->right >= 160 && none_both->right <= 165);
  }
}

TEST(BestRectangle, EdgesNeverFallInTheOuterThreeColumns) {
  const auto at_left = best_rectangle(overlay_crop(1, 62, 0.33), kTop, kHeight);
  ASSERT_TRUE(at_left);
  EXPECT_GE(at_left->left, 3);
  const auto at_right = best_rectangle(overlay_crop(238, 62, 0.33), kTop, kHeight);
  ASSERT_TRUE(at_right);
  EXPECT_LE(at_right->right, 296);
}

TEST(BestRectangle, BlockedColumnsOutsideTheCropHideOnlyWhatLiesInside) {
  const cv::Mat crop = overlay_crop(100, 62, 0.33);
  const auto plain = best_rectangle(crop, kTop, kHeight);
  ASSERT_TRUE(plain);
  for (int k : {-10, -3, 400}) {
    const std::vector<int> blocked{k};
    const auto found = best_rectangle(crop, kTop, kHeight, vision::reel_overlay::WIDTHS, blocked);
    ASSERT_TRUE(found) << k;
    EXPECT_EQ(found->left, plain->left) << k;
    EXPECT_EQ(found->score, plain->score) << k;
  }
}

TEST(BestRectangle, AllowedRuleSeesTheGridOnceAndCanForbidEverything) {
  const cv::Mat crop = overlay_crop(100, 62, 0.33);
  const std::vector<int> widths{60, 61, 62};
  int calls = 0;
  const auto forbid_all = [&](std::span<const double> centers, std::span<const int> spans,
                              std::span<unsigned char> permitted) {
    ++calls;
    EXPECT_EQ(centers.size(), 3u * 300u);
    EXPECT_EQ(spans.size(), 3u * 300u);
    EXPECT_EQ(spans[300], 61);           // row 1, column 0
    EXPECT_EQ(centers[300 + 10], 40.5);  // (10 + 71) / 2
    for (auto& p : permitted) {
      EXPECT_EQ(p, 1);
      p = 0;
    }
  };
  EXPECT_FALSE(best_rectangle(crop, kTop, kHeight, widths, {}, forbid_all));
  EXPECT_EQ(calls, 1);

  // Forbidding the centres right of 120 moves the choice off the painted bar (centre 130).
  const auto left_only = [](std::span<const double> centers, std::span<const int>, std::span<unsigned char> permitted) {
    for (std::size_t k = 0; k < centers.size(); ++k)
      if (centers[k] > 120.0) permitted[k] = 0;
  };
  const auto moved = best_rectangle(crop, kTop, kHeight, widths, {}, left_only);
  ASSERT_TRUE(moved);
  EXPECT_LE(moved->center, 120.0);
}

TEST(BestRectangle, NothingToSearchGivesNone) {
  const cv::Mat crop(60, 300, CV_8UC3, cv::Scalar::all(157));
  EXPECT_FALSE(best_rectangle(crop, kTop, kHeight, std::span<const int>{}));
  EXPECT_FALSE(best_rectangle(crop, kTop, 4));  // no row sampled
  EXPECT_TRUE(best_rectangle(crop, kTop, 5));   // one row
  EXPECT_FALSE(best_rectangle(crop, 70, 19));   // the track lies below the crop
  EXPECT_FALSE(best_rectangle(cv::Mat(60, 6, CV_8UC3, cv::Scalar::all(157)), kTop, kHeight));
}

TEST(BestRectangle, CandidateGridIsBuiltOncePerWidthsAndCropWidth) {
  const std::vector<int> widths{44, 45, 46};  // used by no other test
  const cv::Mat crop = overlay_crop(100, 45, 0.25);
  const std::size_t before = vision::candidate_grid_builds();
  ASSERT_TRUE(best_rectangle(crop, kTop, kHeight, widths));
  EXPECT_EQ(vision::candidate_grid_builds(), before + 1);
  ASSERT_TRUE(best_rectangle(crop, kTop, kHeight, widths));
  EXPECT_EQ(vision::candidate_grid_builds(), before + 1);
  ASSERT_TRUE(best_rectangle(overlay_crop(100, 45, 0.25, 200), kTop, kHeight, widths));
  EXPECT_EQ(vision::candidate_grid_builds(), before + 2);

  const vision::CandidateGrid& grid = vision::candidate_grid(widths, 300);
  EXPECT_EQ(&grid, &vision::candidate_grid(widths, 300));
  EXPECT_EQ(grid.right[2 * 300 + 260], 299);  // 260 + 46 clipped to the last column
  EXPECT_FALSE(grid.inside[2 * 300 + 254]);   // 254 + 46 = 300 is outside
  EXPECT_TRUE(grid.inside[2 * 300 + 253]);
}

}  // namespace
