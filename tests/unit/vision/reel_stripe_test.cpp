// The bright stripe filter on synthetic 60 x 300 crops: a saturated (never neutral) background with
// bright neutral patches, and a signal whose values show what was replaced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "vision/reel/reel_filters.h"

namespace {

struct Patch {
  int x, y, w, h;
  cv::Scalar bgr;
};

cv::Scalar grey(int v) { return cv::Scalar::all(v); }

cv::Mat crop_with(const std::vector<Patch>& patches, cv::Scalar background = {120, 70, 30}) {
  cv::Mat crop(60, 300, CV_8UC3, background);
  for (const Patch& p : patches) crop(cv::Rect(p.x, p.y, p.w, p.h)).setTo(p.bgr);
  return crop;
}

cv::Mat gray_of(const cv::Mat& crop) {
  cv::Mat gray8, gray;
  cv::cvtColor(crop, gray8, cv::COLOR_BGR2GRAY);
  gray8.convertTo(gray, CV_32F);
  return gray;
}

// A signal that changes down every column, so that replaced pixels are seen.
cv::Mat ramp_signal() {
  cv::Mat s(60, 300, CV_32F);
  for (int r = 0; r < s.rows; ++r)
    for (int c = 0; c < s.cols; ++c) s.at<float>(r, c) = 2.0f * r + 0.5f * c;
  return s;
}

struct StripeCase {
  std::string name;
  std::vector<Patch> patches;
  bool adaptive;
  int changed;
  cv::Scalar background = {120, 70, 30};
};

TEST(SuppressBrightStripe, Table) {
  const cv::Scalar neutral_44{200, 200, 244};
  const cv::Scalar tinted_45{200, 200, 245};
  const std::vector<StripeCase> table{
      {"no bright neutral pixels", {}, false, 0},
      {"spread 44 is neutral", {{50, 20, 100, 10, neutral_44}}, false, 12 * 100},
      {"spread 45 is not neutral", {{50, 20, 100, 10, tinted_45}}, false, 0},
      {"grey 175 is not bright", {{50, 20, 100, 10, grey(175)}}, false, 0},
      {"grey 176 is bright", {{50, 20, 100, 10, grey(176)}}, false, 12 * 100},
      {"64 wide is no stripe", {{50, 20, 64, 20, grey(230)}}, false, 0},
      {"65 wide, 20 high", {{50, 20, 65, 20, grey(230)}}, false, 22 * 65},
      {"96 x 32: ratio exactly 3", {{50, 10, 96, 32, grey(230)}}, false, 0},
      {"97 x 32", {{50, 10, 97, 32, grey(230)}}, false, 34 * 97},
      {"runs 8 apart close into one", {{50, 20, 40, 5, grey(230)}, {98, 20, 40, 5, grey(230)}}, false, 7 * 88},
      {"runs 9 apart stay two", {{50, 20, 40, 5, grey(230)}, {99, 20, 40, 5, grey(230)}}, false, 0},
      {"5 unmasked rows keep the column", {{50, 0, 100, 24, grey(230)}, {50, 31, 100, 29, grey(230)}}, false, 0},
      {"6 unmasked rows interpolate", {{50, 0, 100, 24, grey(230)}, {50, 32, 100, 28, grey(230)}}, false, 54 * 100},
      {"default mode: 15 covered rows", {{50, 20, 65, 13, grey(220)}}, false, 15 * 65},
      {"adaptive: 15 covered rows are kept", {{50, 20, 65, 13, grey(220)}}, true, 0},
      {"adaptive: 14 covered rows", {{50, 20, 65, 12, grey(220)}}, true, 14 * 65},
      // 95th percentile 250: 0.85 x 250 is held at 175.
      {"adaptive: threshold held at 175, grey 176",
       {{50, 20, 100, 10, grey(176)}, {200, 5, 30, 30, grey(250)}},
       true,
       12 * 100},
      {"adaptive: threshold held at 175, grey 175",
       {{50, 20, 100, 10, grey(175)}, {200, 5, 30, 30, grey(250)}},
       true,
       0},
      // Neutral grey 50 everywhere: 0.85 x 50 is raised to 70.
      {"adaptive: threshold raised to 70, grey 71", {{50, 20, 70, 2, grey(71)}}, true, 4 * 70, grey(50)},
      {"adaptive: threshold raised to 70, grey 70", {{50, 20, 70, 2, grey(70)}}, true, 0, grey(50)},
  };
  for (int threads : {1, 2}) {
    cv::setNumThreads(threads);
    for (const StripeCase& c : table) {
      const cv::Mat crop = crop_with(c.patches, c.background);
      const cv::Mat gray = gray_of(crop);
      const cv::Mat signal = ramp_signal();
      const cv::Mat before = signal.clone();
      const vision::StripeFilterResult out = vision::suppress_bright_stripe(gray, crop, c.adaptive, signal);
      EXPECT_EQ(out.changed, c.changed) << c.name << " threads=" << threads;
      EXPECT_EQ(cv::norm(signal, before, cv::NORM_INF), 0.0) << c.name << ": input written";
      if (c.changed == 0) {
        EXPECT_EQ(cv::norm(out.filtered, signal, cv::NORM_INF), 0.0) << c.name;
      }
    }
  }
  cv::setNumThreads(1);
}

TEST(SuppressBrightStripe, WithoutStripeGivesTheSignalItself) {
  const cv::Mat crop = crop_with({{50, 20, 64, 20, grey(230)}});
  const cv::Mat signal = ramp_signal();
  const auto out = vision::suppress_bright_stripe(gray_of(crop), crop, false, signal);
  EXPECT_EQ(out.filtered.data, signal.data);
  EXPECT_EQ(out.changed, 0);
}

TEST(SuppressBrightStripe, StripeFoundButNoColumnUsableGivesAnUnchangedCopy) {
  const cv::Mat crop = crop_with({{50, 0, 100, 24, grey(230)}, {50, 31, 100, 29, grey(230)}});
  const cv::Mat signal = ramp_signal();
  const auto out = vision::suppress_bright_stripe(gray_of(crop), crop, false, signal);
  EXPECT_NE(out.filtered.data, signal.data);
  EXPECT_EQ(cv::norm(out.filtered, signal, cv::NORM_INF), 0.0);
}

TEST(SuppressBrightStripe, CoveredRowsFollowTheLineThroughTheUncoveredOnes) {
  // The stripe pixels of the signal hold garbage; rows 19..30 (stripe and its neighbours) are
  // interpolated between rows 18 and 31, which restores the ramp exactly.
  const cv::Mat crop = crop_with({{50, 20, 100, 10, grey(230)}});
  const cv::Mat ramp = ramp_signal();
  cv::Mat signal = ramp.clone();
  signal(cv::Rect(50, 20, 100, 10)).setTo(999.0f);
  const auto out = vision::suppress_bright_stripe(gray_of(crop), crop, false, signal);
  EXPECT_EQ(out.changed, 1200);
  EXPECT_EQ(cv::norm(out.filtered, ramp, cv::NORM_INF), 0.0);
}

TEST(SuppressBrightStripe, RowsAboveTheFirstUncoveredRowTakeItsValue) {
  const cv::Mat crop = crop_with({{50, 0, 100, 10, grey(230)}});
  const auto out = vision::suppress_bright_stripe(gray_of(crop), crop, false, ramp_signal());
  EXPECT_EQ(out.changed, 11 * 100);
  for (int r = 0; r <= 10; ++r) {
    EXPECT_FLOAT_EQ(out.filtered.at<float>(r, 60), 2.0f * 11 + 0.5f * 60) << r;
    EXPECT_FLOAT_EQ(out.filtered.at<float>(r, 40), 2.0f * r + 0.5f * 40) << r;  // outside
  }
}

TEST(SuppressBrightStripe, GrayIsTheSignalByDefault) {
  const cv::Mat crop = crop_with({{50, 20, 100, 10, grey(230)}});
  const cv::Mat gray = gray_of(crop);
  const auto out = vision::suppress_bright_stripe(gray, crop);
  EXPECT_EQ(out.changed, 1200);
  // Rows 19..30 of a stripe column lie between background rows 18 and 31 of equal grey.
  EXPECT_FLOAT_EQ(out.filtered.at<float>(25, 60), gray.at<float>(18, 60));
}

}  // namespace
