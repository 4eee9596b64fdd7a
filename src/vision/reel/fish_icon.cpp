#include "vision/reel/fish_icon.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "core/pynum.h"
#include "vision/reel/reel_components.h"

namespace vision {
namespace {

// Frame coordinates far beyond any frame are refused before they are turned into integers.
constexpr double kCoordinateLimit = 1.0e8;

bool usable(double x, double y) {
  return std::isfinite(x) && std::isfinite(y) && std::fabs(x) < kCoordinateLimit && std::fabs(y) < kCoordinateLimit;
}

// Grey values of the window's first row, last row, first column and last column, in that order.
std::vector<double> border_sample(const cv::Mat& gray) {
  std::vector<double> sample;
  sample.reserve(static_cast<std::size_t>(2 * (gray.cols + gray.rows)));
  for (int row : {0, gray.rows - 1}) {
    const auto* p = gray.ptr<unsigned char>(row);
    for (int c = 0; c < gray.cols; ++c) sample.push_back(p[c]);
  }
  for (int col : {0, gray.cols - 1})
    for (int r = 0; r < gray.rows; ++r) sample.push_back(gray.at<unsigned char>(r, col));
  return sample;
}

struct Component {
  int width;
  int height;
  int area;
  double cx;
  double cy;
};

// Marks the pixels strictly darker than `threshold` and gives the first component (label order)
// that `fits` accepts.
template <typename Gate>
bool has_dark_component(const cv::Mat& gray, double threshold, Gate fits) {
  cv::Mat dark(gray.size(), CV_8U);
  for (int r = 0; r < gray.rows; ++r) {
    const auto* g = gray.ptr<unsigned char>(r);
    auto* d = dark.ptr<unsigned char>(r);
    for (int c = 0; c < gray.cols; ++c) d[c] = g[c] < threshold ? 1 : 0;
  }
  cv::Mat labels, stats, centroids;
  const int count = label_components(dark, labels, stats, centroids);
  for (int label = 1; label < count; ++label) {
    const Component comp{stats.at<int>(label, cv::CC_STAT_WIDTH), stats.at<int>(label, cv::CC_STAT_HEIGHT),
                         stats.at<int>(label, cv::CC_STAT_AREA), centroids.at<double>(label, 0),
                         centroids.at<double>(label, 1)};
    if (fits(comp)) return true;
  }
  return false;
}

cv::Mat window_gray(const cv::Mat& image, const cv::Rect& window) {
  cv::Mat gray;
  cv::cvtColor(image(window), gray, cv::COLOR_BGR2GRAY);
  return gray;
}

}  // namespace

bool fish_icon_present(const cv::Mat& image, double x, double y) {
  if (!usable(x, y)) return false;
  const int X = static_cast<int>(std::trunc(x));
  const int Y = static_cast<int>(std::trunc(y));
  const int c0 = std::max(0, X - 15);
  const int c1 = std::min(image.cols, X + 16);
  const int r0 = std::max(0, Y - 29);
  const int r1 = std::min(image.rows, Y - 10);
  if (c1 - c0 < 20 || r1 - r0 < 14) return false;

  const cv::Mat gray = window_gray(image, cv::Rect(c0, r0, c1 - c0, r1 - r0));
  const double background = core::percentile_linear(border_sample(gray), 70.0);
  const double threshold = std::min(85.0, background - 9.0);
  return has_dark_component(gray, threshold, [&](const Component& c) {
    return c.width >= 8 && c.width <= 29 && c.height >= 4 && c.height <= 17 && c.area >= 20 &&
           std::fabs(c.cx + c0 - x) <= 7.0;
  });
}

bool strict_fish_icon(const cv::Mat& image, double x, double y) {
  if (!usable(x, y)) return false;
  const int X = static_cast<int>(core::round_half_even(x));
  const int Y = static_cast<int>(core::round_half_even(y));
  const cv::Rect window(X - 25, Y - 37, 51, 29);
  if (window.x < 0 || window.y < 0 || window.x + window.width > image.cols || window.y + window.height > image.rows)
    return false;

  const cv::Mat gray = window_gray(image, window);
  const double background = core::percentile_linear(border_sample(gray), 70.0);
  const auto fits = [](const Component& c) {
    return c.width >= 12 && c.width <= 30 && c.height >= 6 && c.height <= 18 && c.area >= 45 && c.area <= 350 &&
           std::fabs(c.cx - 25.0) <= 8.0 && c.cy >= 7.0 && c.cy <= 23.0;
  };
  for (double threshold : {std::min(65.0, background - 18.0), std::min(35.0, background - 10.0)}) {
    if (threshold < 5.0) continue;
    if (has_dark_component(gray, threshold, fits)) return true;
  }
  return false;
}

}  // namespace vision
