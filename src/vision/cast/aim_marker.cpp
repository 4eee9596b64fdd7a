#include "vision/cast/aim_marker.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "core/json.h"
#include "core/pynum.h"

namespace vision {
namespace {

constexpr int kCentre = kAimCropHalf;
constexpr int kDiscRadiusSquared = 17 * 17;  // marker disc: d <= 17
constexpr int kRingInnerSquared = 13 * 13;   // background ring: 13 <= d <= 21
constexpr int kRingOuterSquared = 21 * 21;

int distance_squared(int x, int y) { return (x - kCentre) * (x - kCentre) + (y - kCentre) * (y - kCentre); }

// Median of 8-bit values given as a histogram with an even total: the mean of the two middle
// values.
double median_of_histogram(const std::array<int, 256>& histogram, int total) {
  const int lower_rank = total / 2 - 1;  // zero-based ranks of the two middle values
  int seen = 0;
  int lower = -1;
  for (int value = 0; value < 256; ++value) {
    seen += histogram[value];
    if (lower < 0 && seen > lower_rank) lower = value;
    if (seen > lower_rank + 1) return (lower + value) / 2.0;
  }
  return lower;
}

std::array<double, 3> background_medians(const cv::Mat& crop) {
  std::array<std::array<int, 256>, 3> histograms{};
  int count = 0;
  for (int y = 0; y < kAimCropSize; ++y) {
    const auto* row = crop.ptr<cv::Vec3b>(y);
    for (int x = 0; x < kAimCropSize; ++x) {
      const int d2 = distance_squared(x, y);
      if (d2 < kRingInnerSquared || d2 > kRingOuterSquared) continue;
      for (int c = 0; c < 3; ++c) ++histograms[c][row[x][c]];
      ++count;
    }
  }
  return {median_of_histogram(histograms[0], count), median_of_histogram(histograms[1], count),
          median_of_histogram(histograms[2], count)};
}

// The dots of a 0/1 mask in labelling order, centres moved into frame pixels.
std::vector<AimDot> dots(const cv::Mat& mask, int x0, int y0) {
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
  std::vector<AimDot> found;
  for (int label = 1; label < count; ++label) {
    const int width = stats.at<int>(label, cv::CC_STAT_WIDTH);
    const int height = stats.at<int>(label, cv::CC_STAT_HEIGHT);
    const int area = stats.at<int>(label, cv::CC_STAT_AREA);
    const double cx = centroids.at<double>(label, 0);
    const double cy = centroids.at<double>(label, 1);
    if (aim_dot_shape(width, height, area, cx, cy)) found.push_back({area, cx + x0, cy + y0});
  }
  return found;
}

// The greatest dot by area, then centre x, then centre y; a complete tie keeps the earlier one.
std::optional<AimDot> greatest(const std::vector<AimDot>& dots) {
  std::optional<AimDot> best;
  for (const AimDot& d : dots) {
    if (!best || std::tie(d.area, d.x, d.y) > std::tie(best->area, best->x, best->y)) best = d;
  }
  return best;
}

}  // namespace

bool red_aim_pixel(int blue, int green, int red, double background_red) {
  return red >= 95 && red - green >= 22 && red - blue >= 22 && red - background_red >= 12.0;
}

bool white_aim_pixel(int blue, int green, int red, double background_lowest) {
  const int lo = std::min({blue, green, red});
  const int hi = std::max({blue, green, red});
  return lo >= 155 && hi - lo <= 40 && lo - background_lowest >= 35.0;
}

bool aim_dot_shape(int width, int height, int area, double centroid_x, double centroid_y) {
  if (width < 3 || width > 12 || height < 3 || height > 12) return false;
  if (area < 7 || area > 105) return false;
  const double ratio = static_cast<double>(width) / height;
  if (ratio < 0.5 || ratio > 2.0) return false;
  const double dx = centroid_x - kCentre;
  const double dy = centroid_y - kCentre;
  return std::sqrt(dx * dx + dy * dy) <= 15.0;
}

AimMarker read_aim_marker(const cv::Mat& image) {
  CV_Assert(image.type() == CV_8UC3);
  AimMarker marker;
  const int cx = static_cast<int>(core::round_half_even(image.cols * 0.5));
  const int cy = static_cast<int>(core::round_half_even(image.rows * 0.49537037037037035));
  // The crop is clipped to the frame first; only a full 45 x 45 square is read.
  const int x0 = std::max(0, cx - kAimCropHalf);
  const int y0 = std::max(0, cy - kAimCropHalf);
  const int x1 = std::min(image.cols, cx + kAimCropHalf + 1);
  const int y1 = std::min(image.rows, cy + kAimCropHalf + 1);
  if (x1 - x0 != kAimCropSize || y1 - y0 != kAimCropSize) return marker;
  marker.crop_fits = true;
  const cv::Mat crop = image(cv::Rect(x0, y0, kAimCropSize, kAimCropSize));

  marker.background = background_medians(crop);
  const double background_red = marker.background[2];
  const double background_lowest = std::min({marker.background[0], marker.background[1], marker.background[2]});
  cv::Mat red_mask = cv::Mat::zeros(kAimCropSize, kAimCropSize, CV_8UC1);
  cv::Mat white_mask = cv::Mat::zeros(kAimCropSize, kAimCropSize, CV_8UC1);
  for (int y = 0; y < kAimCropSize; ++y) {
    const auto* row = crop.ptr<cv::Vec3b>(y);
    auto* red_row = red_mask.ptr<unsigned char>(y);
    auto* white_row = white_mask.ptr<unsigned char>(y);
    for (int x = 0; x < kAimCropSize; ++x) {
      if (distance_squared(x, y) > kDiscRadiusSquared) continue;
      const int b = row[x][0], g = row[x][1], r = row[x][2];
      red_row[x] = red_aim_pixel(b, g, r, background_red) ? 1 : 0;
      white_row[x] = white_aim_pixel(b, g, r, background_lowest) ? 1 : 0;
    }
  }

  const std::vector<AimDot> red_dots = dots(red_mask, x0, y0);
  if (!red_dots.empty()) {
    marker.color = "red";
    marker.dot = greatest(red_dots);
    return marker;
  }
  const std::vector<AimDot> white_dots = dots(white_mask, x0, y0);
  if (!white_dots.empty()) {
    marker.color = "white";
    marker.dot = greatest(white_dots);
  }
  return marker;
}

core::Json AimMarker::to_json() const {
  core::Json out = core::Json::object();
  out["aim_color"] = color;
  out["cast_ready"] = cast_ready();
  if (!crop_fits) return out;
  out["aim_center"] = dot ? core::Json::array({dot->x, dot->y}) : core::Json(nullptr);
  out["aim_pixels"] = dot ? dot->area : 0;
  out["aim_background"] = core::Json::array({background[0], background[1], background[2]});
  return out;
}

core::Json aim_marker(const cv::Mat& image) { return read_aim_marker(image).to_json(); }

}  // namespace vision
