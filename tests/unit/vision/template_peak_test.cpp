// The best placement found through block bounds against the full cv::matchTemplate map
// (TM_CCOEFF_NORMED) and cv::minMaxLoc: same placement, score within the map's single-precision
// rounding, on textured images with noise, at template and image sizes that do and do not divide
// into the blocks.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/matching/template_peak.h"

namespace vision {
namespace {

// Smooth texture (blurred noise) with sharp-edged shapes, so that scores vary like a game picture.
cv::Mat textured(cv::Size size, std::uint64_t seed) {
  cv::RNG rng(seed);
  cv::Mat noise(size, CV_8U);
  rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
  cv::Mat image;
  cv::GaussianBlur(noise, image, cv::Size(0, 0), 3.0);
  cv::normalize(image, image, 20, 230, cv::NORM_MINMAX);
  for (int i = 0; i < 12; ++i) {
    const cv::Point a(rng.uniform(0, size.width), rng.uniform(0, size.height));
    const cv::Point b = a + cv::Point(rng.uniform(5, 40), rng.uniform(3, 20));
    cv::rectangle(image, a, b, cv::Scalar(rng.uniform(0, 256)), rng.uniform(0, 2) ? cv::FILLED : 2);
  }
  return image;
}

cv::Mat with_noise(const cv::Mat& image, double sigma, std::uint64_t seed) {
  cv::Mat noise(image.size(), CV_16S);
  cv::RNG(seed).fill(noise, cv::RNG::NORMAL, 0, sigma);
  cv::Mat out;
  cv::add(image, noise, out, cv::noArray(), CV_8U);
  return out;
}

struct Library {
  cv::Point at;
  double score;
  cv::Mat map;
};

Library library_peak(const cv::Mat& image, const cv::Mat& templ) {
  Library lib;
  cv::matchTemplate(image, templ, lib.map, cv::TM_CCOEFF_NORMED);
  cv::minMaxLoc(lib.map, nullptr, &lib.score, nullptr, &lib.at);
  return lib;
}

TEST(TemplatePeak, EqualsTheFullScoreMapOnNoisyPictures) {
  struct Case {
    cv::Size image;
    cv::Rect templ;  // cut from the clean picture, pasted back into the noisy one
    double noise;
  };
  const Case cases[] = {
      {{600, 130}, {90, 57, 176, 46}, 5.0},   {{600, 130}, {340, 20, 176, 46}, 12.0},
      {{600, 130}, {0, 0, 176, 46}, 8.0},     {{600, 130}, {424, 84, 176, 46}, 8.0},
      {{400, 200}, {133, 71, 37, 23}, 6.0},   {{400, 200}, {10, 150, 61, 17}, 20.0},
      {{256, 96}, {40, 0, 50, 96}, 5.0},      {{320, 240}, {200, 100, 9, 5}, 3.0},
      {{900, 195}, {300, 120, 264, 69}, 7.0},
  };
  std::uint64_t seed = 1;
  for (const auto& c : cases) {
    const cv::Mat clean = textured(c.image, seed);
    const cv::Mat templ = clean(c.templ).clone();
    const cv::Mat image = with_noise(clean, c.noise, seed + 100);
    ++seed;
    const Library lib = library_peak(image, templ);
    PeakImage prepared(image);
    const auto ours = PeakTemplate(templ).best(prepared, 0.5);
    ASSERT_TRUE(ours) << c.templ;
    EXPECT_EQ(cv::Point(ours->x, ours->y), lib.at) << c.templ;
    EXPECT_NEAR(ours->score, lib.score, 1e-4) << c.templ;
  }
}

TEST(TemplatePeak, WithoutAClearMatchTheBestIsStillAMaximumOfTheMap) {
  // No pasted copy: the best placement of an unrelated template, with every placement admitted.
  // Near-equal maxima may differ in the map's last bits, so the check is that our placement's
  // library score is the library's maximum to its rounding, and that the scores agree.
  for (std::uint64_t seed = 10; seed < 16; ++seed) {
    const cv::Mat image = with_noise(textured({600, 130}, seed), 5.0, seed);
    const cv::Mat templ = textured({176, 46}, seed + 50);
    const Library lib = library_peak(image, templ);
    PeakImage prepared(image);
    const auto ours = PeakTemplate(templ).best(prepared, -1.0);
    ASSERT_TRUE(ours);
    EXPECT_NEAR(lib.map.at<float>(ours->y, ours->x), lib.score, 1e-4);
    EXPECT_NEAR(ours->score, lib.score, 1e-4);
  }
}

TEST(TemplatePeak, MinimumScoreFlatWindowsAndSizes) {
  const cv::Mat clean = textured({300, 100}, 7);
  const cv::Mat templ = clean(cv::Rect(50, 30, 64, 32)).clone();
  cv::Mat image = with_noise(clean, 10.0, 8);
  image(cv::Rect(150, 0, 150, 100)).setTo(90);  // flat: those windows score 0
  const Library lib = library_peak(image, templ);
  const PeakTemplate peak(templ);
  PeakImage prepared(image);
  const auto found = peak.best(prepared, 0.0);
  ASSERT_TRUE(found);
  EXPECT_EQ(cv::Point(found->x, found->y), lib.at);
  EXPECT_EQ(peak.score_at(prepared, 200, 20), 0.0);
  EXPECT_EQ(lib.map.at<float>(20, 200), 0.0f);
  // The minimum is inclusive and applies to the exact score.
  EXPECT_TRUE(peak.best(prepared, found->score));
  EXPECT_FALSE(peak.best(prepared, std::nextafter(found->score, 2.0)));
  // A template as large as the image has one placement; a larger one has none.
  PeakImage exact(templ);
  const auto self = peak.best(exact, 0.99);
  ASSERT_TRUE(self);
  EXPECT_EQ(cv::Point(self->x, self->y), cv::Point(0, 0));
  EXPECT_NEAR(self->score, 1.0, 1e-12);
  PeakImage small(templ(cv::Rect(0, 0, 63, 32)));
  EXPECT_FALSE(peak.best(small, -1.0));
}

TEST(TemplatePeak, AFlatTemplateScoresOneAtTheFirstPlacement) {
  const cv::Mat image = textured({100, 60}, 3);
  PeakImage prepared(image);
  const auto found = PeakTemplate(cv::Mat(10, 12, CV_8U, cv::Scalar(77))).best(prepared, 0.8);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->x, 0);
  EXPECT_EQ(found->y, 0);
  EXPECT_EQ(found->score, 1.0);
  cv::Mat lib;
  cv::matchTemplate(image, cv::Mat(10, 12, CV_8U, cv::Scalar(77)), lib, cv::TM_CCOEFF_NORMED);
  EXPECT_EQ(lib.at<float>(0, 0), 1.0f);
}

TEST(TemplatePeak, EqualScoresGoToTheFirstInScanOrder) {
  // Two identical copies of a pattern on a flat ground: equal exact scores, the upper one wins,
  // then on one row the left one.
  const cv::Mat pattern = textured({20, 12}, 5);
  for (const auto& [first, second] :
       {std::pair{cv::Point(70, 10), cv::Point(20, 40)}, std::pair{cv::Point(15, 30), cv::Point(60, 30)}}) {
    cv::Mat image(60, 100, CV_8U, cv::Scalar(128));
    pattern.copyTo(image(cv::Rect(first, pattern.size())));
    pattern.copyTo(image(cv::Rect(second, pattern.size())));
    PeakImage prepared(image);
    const auto found = PeakTemplate(pattern).best(prepared, 0.9);
    ASSERT_TRUE(found);
    EXPECT_EQ(cv::Point(found->x, found->y), first);
  }
}

}  // namespace
}  // namespace vision
