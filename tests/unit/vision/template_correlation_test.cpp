// The frequency-domain scores must be the library's template-matching scores.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "scene/scene.h"
#include "vision/hud_search.h"
#include "vision/matching/template_correlation.h"

namespace vision {
namespace {

struct MapComparison {
  double max_difference = 0.0;
  cv::Point ours;
  cv::Point library;
};

MapComparison compare_with_library(const cv::Mat& image, const cv::Mat& templ) {
  const CorrelationImage prepared(image);
  EXPECT_TRUE(prepared.uses_spectrum(templ.size()));
  cv::Mat ours, library;
  prepared.match(PreparedTemplate(templ), ours);
  cv::matchTemplate(image, templ, library, cv::TM_CCOEFF_NORMED);
  EXPECT_EQ(ours.size(), library.size());
  MapComparison c;
  c.max_difference = cv::norm(ours, library, cv::NORM_INF);
  cv::minMaxLoc(ours, nullptr, nullptr, nullptr, &c.ours);
  cv::minMaxLoc(library, nullptr, nullptr, nullptr, &c.library);
  return c;
}

TEST(TemplateCorrelation, RandomImagesScoreAsTheLibrary) {
  cv::RNG rng(7);
  // Padded to the transform size in both directions, in one only, or not at all.
  const cv::Size images[] = {{960, 540}, {400, 200}, {333, 97}, {400, 97}, {333, 100}, {128, 128}};
  const cv::Size templates[] = {{69, 15}, {138, 30}, {21, 33}, {5, 3}};
  for (const auto isize : images) {
    for (const auto tsize : templates) {
      if (tsize.width > isize.width || tsize.height > isize.height) continue;
      cv::Mat image(isize, CV_32F), templ(tsize, CV_32F);
      rng.fill(image, cv::RNG::UNIFORM, -300, 300);
      rng.fill(templ, cv::RNG::UNIFORM, -300, 300);
      // Plant the template so the best place is known and unique.
      const cv::Point at(rng.uniform(0, isize.width - tsize.width + 1),
                         rng.uniform(0, isize.height - tsize.height + 1));
      templ.copyTo(image(cv::Rect(at, tsize)));
      const MapComparison c = compare_with_library(image, templ);
      SCOPED_TRACE(testing::Message() << isize << " " << tsize);
      EXPECT_LT(c.max_difference, 1e-4);
      EXPECT_EQ(c.ours, c.library);
      EXPECT_EQ(c.ours, at);
    }
  }
}

TEST(TemplateCorrelation, PaintedFrameEdgesScoreAsTheLibrary) {
  scene::Scene s;
  for (const auto w : scene::kHudWords)
    if (w != "cast_power_day") s.words.push_back({std::string(w), scene::default_word_anchor(w)});
  s.distractors = 25;
  s.noise_sigma = 6;
  s.seed = 3;
  cv::Mat gray;
  cv::cvtColor(scene::paint(s), gray, cv::COLOR_BGR2GRAY);
  cv::Mat half;
  cv::resize(text_edges(gray), half, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
  for (const auto w : scene::kHudWords) {
    const cv::Rect box(scene::default_word_anchor(w), scene::word_size(w));
    cv::Mat word;
    cv::resize(text_edges(gray(box).clone()), word, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
    const MapComparison c = compare_with_library(half, word);
    SCOPED_TRACE(std::string(w));
    EXPECT_LT(c.max_difference, 1e-4);
    EXPECT_EQ(c.ours, c.library);
  }
}

TEST(TemplateCorrelation, FlatWindowsAndFlatTemplatesFollowTheLibrary) {
  cv::Mat image = cv::Mat::zeros(120, 200, CV_32F);
  cv::RNG rng(11);
  rng.fill(image(cv::Rect(100, 0, 100, 120)), cv::RNG::UNIFORM, -50, 50);
  cv::Mat templ(20, 30, CV_32F);
  rng.fill(templ, cv::RNG::UNIFORM, -50, 50);
  EXPECT_LT(compare_with_library(image, templ).max_difference, 1e-4);

  const cv::Mat flat(20, 30, CV_32F, cv::Scalar(4.0));
  cv::Mat ours, library;
  CorrelationImage(image).match(PreparedTemplate(flat), ours);
  cv::matchTemplate(image, flat, library, cv::TM_CCOEFF_NORMED);
  EXPECT_EQ(cv::norm(ours, library, cv::NORM_INF), 0.0);
}

TEST(TemplateCorrelation, OneTemplateOverImagesOfManySizes) {
  cv::RNG rng(21);
  cv::Mat templ(12, 20, CV_32F);
  rng.fill(templ, cv::RNG::UNIFORM, -9, 9);
  const PreparedTemplate prepared(templ);  // keeps only a few spectra; sizes come and go
  for (int round = 0; round < 2; ++round) {
    for (int width = 100; width < 140; width += 2) {
      cv::Mat image(90, width, CV_32F);
      rng.fill(image, cv::RNG::UNIFORM, -9, 9);
      cv::Mat ours, library;
      CorrelationImage(image).match(prepared, ours);
      cv::matchTemplate(image, templ, library, cv::TM_CCOEFF_NORMED);
      EXPECT_LT(cv::norm(ours, library, cv::NORM_INF), 1e-4) << width;
    }
  }
}

TEST(TemplateCorrelation, SmallSearchesUseTheLibraryDirectly) {
  cv::Mat image(41, 149, CV_32F), templ(30, 138, CV_32F);
  cv::RNG rng(5);
  rng.fill(image, cv::RNG::UNIFORM, -9, 9);
  rng.fill(templ, cv::RNG::UNIFORM, -9, 9);
  const CorrelationImage prepared(image);
  EXPECT_FALSE(prepared.uses_spectrum(templ.size()));
  cv::Mat ours, library;
  prepared.match(PreparedTemplate(templ), ours);
  cv::matchTemplate(image, templ, library, cv::TM_CCOEFF_NORMED);
  EXPECT_EQ(cv::norm(ours, library, cv::NORM_INF), 0.0);
}

}  // namespace
}  // namespace vision
