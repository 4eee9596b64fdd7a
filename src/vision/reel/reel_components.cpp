#include "vision/reel/reel_components.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace vision {

// OpenCV's labelling with statistics spends most of its time on the statistics for images of this
// size (about 150 us for 60 x 300 against 25 us without them); the same statistics are gathered
// here in one pass over the labels: bounding box, pixel count, and the centroid as the integer sum
// of coordinates over the count, as OpenCV computes it. The background (label 0) is not measured.
int label_components(const cv::Mat& mask, cv::Mat& labels, cv::Mat& stats, cv::Mat& centroids) {
  const int count = cv::connectedComponents(mask, labels, 8, CV_32S, cv::CCL_SPAGHETTI);
  const auto n = static_cast<std::size_t>(count);
  std::vector<int> left(n, std::numeric_limits<int>::max()), top(n, std::numeric_limits<int>::max());
  std::vector<int> right(n, -1), bottom(n, -1), area(n, 0);
  std::vector<std::uint64_t> sum_x(n, 0), sum_y(n, 0);
  for (int r = 0; r < labels.rows; ++r) {
    const int* row = labels.ptr<int>(r);
    for (int c = 0; c < labels.cols; ++c) {
      if (row[c] == 0) continue;
      const auto l = static_cast<std::size_t>(row[c]);
      left[l] = std::min(left[l], c);
      right[l] = std::max(right[l], c);
      top[l] = std::min(top[l], r);
      bottom[l] = std::max(bottom[l], r);
      ++area[l];
      sum_x[l] += static_cast<std::uint64_t>(c);
      sum_y[l] += static_cast<std::uint64_t>(r);
    }
  }
  stats.create(count, 5, CV_32S);
  centroids.create(count, 2, CV_64F);
  for (std::size_t l = 0; l < n; ++l) {
    int* s = stats.ptr<int>(static_cast<int>(l));
    double* centre = centroids.ptr<double>(static_cast<int>(l));
    if (area[l] == 0) {  // the background: not measured
      std::fill(s, s + 5, 0);
      centre[0] = centre[1] = std::numeric_limits<double>::quiet_NaN();
      continue;
    }
    s[cv::CC_STAT_LEFT] = left[l];
    s[cv::CC_STAT_TOP] = top[l];
    s[cv::CC_STAT_WIDTH] = right[l] - left[l] + 1;
    s[cv::CC_STAT_HEIGHT] = bottom[l] - top[l] + 1;
    s[cv::CC_STAT_AREA] = area[l];
    centre[0] = static_cast<double>(sum_x[l]) / area[l];
    centre[1] = static_cast<double>(sum_y[l]) / area[l];
  }
  return count;
}

}  // namespace vision
