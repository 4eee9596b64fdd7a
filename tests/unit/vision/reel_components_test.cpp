// The shared component labelling: OpenCV's labels and statistics, the same under 1 and 2 threads.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "vision/reel/reel_components.h"

namespace {

TEST(LabelComponents, MatchesOpenCvStatisticsAndIgnoresTheThreadCount) {
  cv::RNG rng(5);
  for (int trial = 0; trial < 60; ++trial) {
    const int rows = 1 + rng.uniform(0, 70);
    const int cols = 1 + rng.uniform(0, 320);
    cv::Mat noise(rows, cols, CV_8U);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 100);
    const cv::Mat mask = (noise < rng.uniform(1, 100)) / 255;

    cv::setNumThreads(2);
    cv::Mat labels2, stats2, centroids2;
    const int count2 = vision::label_components(mask, labels2, stats2, centroids2);
    cv::setNumThreads(1);
    cv::Mat labels, stats, centroids, ref_labels, ref_stats, ref_centroids;
    const int count = vision::label_components(mask, labels, stats, centroids);
    const int ref_count = cv::connectedComponentsWithStats(mask, ref_labels, ref_stats, ref_centroids, 8, CV_32S);
    ASSERT_EQ(count, ref_count) << trial;
    ASSERT_EQ(count2, count) << trial;
    EXPECT_EQ(cv::norm(labels, ref_labels, cv::NORM_INF), 0.0) << trial;
    EXPECT_EQ(cv::norm(labels2, labels, cv::NORM_INF), 0.0) << trial;
    for (int l = 1; l < count; ++l) {
      for (int k = 0; k < 5; ++k) EXPECT_EQ(stats.at<int>(l, k), ref_stats.at<int>(l, k)) << trial;
      for (int k = 0; k < 2; ++k) EXPECT_EQ(centroids.at<double>(l, k), ref_centroids.at<double>(l, k)) << trial;
    }
  }
}

}  // namespace
