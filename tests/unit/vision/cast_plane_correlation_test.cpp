// The power-of-two plane correlation against cv::matchTemplate (TM_CCOEFF_NORMED) and
// cv::minMaxLoc: images split across, down, both ways and whole, templates cut from noisy images and
// planted elsewhere, flat templates and flat windows.
#include <gtest/gtest.h>

#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/matching/plane_correlation.h"

namespace vision {
namespace {

struct Expected {
  double score = 0.0;
  cv::Point at;
};

Expected direct_peak(const cv::Mat& image, const cv::Mat& templ) {
  cv::Mat scores;
  cv::matchTemplate(image, templ, scores, cv::TM_CCOEFF_NORMED);
  Expected e;
  cv::minMaxLoc(scores, nullptr, &e.score, nullptr, &e.at);
  return e;
}

// Signed noise with the spread of an edge image.
cv::Mat noisy_image(cv::Size size, std::uint64_t seed) {
  cv::RNG rng(seed);
  cv::Mat image(size, CV_32F);
  rng.fill(image, cv::RNG::NORMAL, 0.0, 60.0);
  return image;
}

TEST(PlaneCorrelation, PeaksEqualTheDirectForm) {
  struct Case {
    const char* name;
    cv::Size image;
    std::vector<cv::Size> templates;
  };
  const Case cases[] = {
      {"options window, split across and down", {520, 300}, {{360, 176}, {324, 158}, {396, 194}}},
      {"prompt crop, split across and down", {259, 45}, {{210, 30}}},
      {"narrow crop, split down", {238, 42}, {{189, 27}}},
      {"split across", {300, 100}, {{250, 60}}},
      {"power-of-two width, whole", {512, 200}, {{300, 120}, {17, 9}}},
  };
  std::uint64_t seed = 11;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(PlaneCorrelation::supports(c.image, c.templates));
    std::vector<cv::Mat> templates;
    for (const cv::Size t : c.templates) templates.push_back(noisy_image(t, seed++));
    const PlaneCorrelation plane(c.image, templates);
    for (int round = 0; round < 3; ++round) {
      cv::Mat image = noisy_image(c.image, seed++);
      // Each template planted once, under noise, at a place that depends on the round.
      for (std::size_t i = 0; i < templates.size(); ++i) {
        const cv::Point at((c.image.width - templates[i].cols) * (round + 1) / 4,
                           (c.image.height - templates[i].rows) * (3 - round) / 4);
        cv::Mat planted = templates[i] * 0.8 + noisy_image(templates[i].size(), seed++) * 0.3;
        if (round == 2 && i == 0) planted.copyTo(image(cv::Rect(at, planted.size())));
        if (round < 2) planted.copyTo(image(cv::Rect(at, planted.size())));
      }
      const std::vector<PlaneCorrelation::Peak> peaks = plane.peaks(image);
      ASSERT_EQ(peaks.size(), templates.size());
      for (std::size_t i = 0; i < templates.size(); ++i) {
        const Expected e = direct_peak(image, templates[i]);
        EXPECT_NEAR(peaks[i].score, e.score, 1e-4) << "round " << round << " template " << i;
        EXPECT_EQ(peaks[i].at, e.at) << "round " << round << " template " << i;
      }
    }
  }
}

TEST(PlaneCorrelation, FlatTemplatesAndFlatWindows) {
  const cv::Size size(520, 300);
  cv::Mat flat_template(176, 360, CV_32F, cv::Scalar(7.0));
  cv::Mat textured = noisy_image({324, 158}, 5);
  const PlaneCorrelation plane(size, {flat_template, textured});
  // Left of column 400 the image is constant, so every window there is flat and scores 0.
  cv::Mat image = noisy_image(size, 6);
  image.colRange(0, 400).setTo(3.0);
  const std::vector<PlaneCorrelation::Peak> peaks = plane.peaks(image);
  const Expected flat = direct_peak(image, flat_template);
  EXPECT_EQ(peaks[0].score, flat.score);
  EXPECT_EQ(peaks[0].at, flat.at);
  const Expected e = direct_peak(image, textured);
  EXPECT_NEAR(peaks[1].score, e.score, 1e-4);
  EXPECT_EQ(peaks[1].at, e.at);
  const PlaneCorrelation constant(size, {textured});
  const PlaneCorrelation::Peak none = constant.peaks(cv::Mat(size, CV_32F, cv::Scalar(9.0))).front();
  EXPECT_EQ(none.score, 0.0);
  EXPECT_EQ(none.at, cv::Point(0, 0));
}

TEST(PlaneCorrelation, SizesItTakes) {
  EXPECT_FALSE(PlaneCorrelation::supports({100, 50}, {{101, 10}}));
  EXPECT_FALSE(PlaneCorrelation::supports({100, 50}, {{10, 51}}));
  EXPECT_TRUE(PlaneCorrelation::supports({100, 50}, {{100, 50}}));
}

}  // namespace
}  // namespace vision
