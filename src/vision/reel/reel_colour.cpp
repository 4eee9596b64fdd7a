#include "vision/reel/reel_colour.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "core/pynum.h"
#include "vision/reel/reel_components.h"

namespace vision {
namespace {

constexpr int kRedLow = 10;
constexpr int kRedHigh = 170;
constexpr int kYellowEnd = 38;
constexpr int kGreenHigh = 95;
constexpr double kHueTurn = 180.0;

// Pixels of `hsv` with hue in [hue_low, hue_high], saturation >= min_saturation and
// value >= 70, added (as 255) to `mask`.
void add_hue_range(const cv::Mat& hsv, int hue_low, int hue_high, int min_saturation, cv::Mat& mask) {
  const cv::Scalar low(hue_low, min_saturation, kReelMinValue);
  const cv::Scalar high(hue_high, 255, 255);
  if (mask.empty()) {
    cv::inRange(hsv, low, high, mask);
    return;
  }
  cv::Mat more;
  cv::inRange(hsv, low, high, more);
  mask |= more;
}

}  // namespace

cv::Mat saturated_mask(const cv::Mat& hsv, int min_saturation) {
  CV_Assert(hsv.type() == CV_8UC3);
  cv::Mat mask;
  add_hue_range(hsv, 0, 255, min_saturation, mask);
  return mask;
}

cv::Mat coloured_mask(const cv::Mat& hsv, int min_saturation) {
  CV_Assert(hsv.type() == CV_8UC3);
  cv::Mat mask;
  add_hue_range(hsv, 0, kGreenHigh, min_saturation, mask);
  add_hue_range(hsv, kRedHigh, 255, min_saturation, mask);
  return mask;
}

cv::Mat hue_group_mask(const cv::Mat& hsv, int min_saturation, HueGroup group) {
  CV_Assert(hsv.type() == CV_8UC3);
  cv::Mat mask;
  switch (group) {
    case HueGroup::red:
      add_hue_range(hsv, 0, kRedLow, min_saturation, mask);
      add_hue_range(hsv, kRedHigh, 255, min_saturation, mask);
      break;
    case HueGroup::yellow:
      add_hue_range(hsv, kRedLow + 1, kYellowEnd - 1, min_saturation, mask);
      break;
    case HueGroup::green:
      add_hue_range(hsv, kYellowEnd, kGreenHigh, min_saturation, mask);
      break;
  }
  return mask;
}

double coloured_hue_median(std::vector<double> hues) {
  for (double& h : hues) {
    if (h >= kRedHigh) h -= kHueTurn;
  }
  const double median = core::median_mean(std::move(hues));
  return median < 0.0 ? median + kHueTurn : median;
}

std::string_view colour_name(double hue) {
  if (hue < kRedLow || hue >= kRedHigh) return "red";
  if (hue < kYellowEnd) return "yellow";
  return "green";
}

bool marker_shaped(int width, int height, int area) {
  return width >= 2 && width <= 10 && height >= 9 && height <= 25 && area >= 18 &&
         static_cast<double>(height) / width >= 1.5;
}

bool progress_run_shaped(int width, int height, int area) {
  return width >= 8 && height >= 2 && height <= 9 &&
         static_cast<double>(area) / (static_cast<double>(width) * height) >= 0.6;
}

std::vector<MaskComponent> mask_components(const cv::Mat& mask, cv::Mat& labels) {
  cv::Mat stats, centroids;
  const int count = label_components(mask, labels, stats, centroids);
  std::vector<MaskComponent> components;
  components.reserve(static_cast<std::size_t>(count > 0 ? count - 1 : 0));
  for (int label = 1; label < count; ++label) {
    MaskComponent c;
    c.label = label;
    c.left = stats.at<int>(label, cv::CC_STAT_LEFT);
    c.top = stats.at<int>(label, cv::CC_STAT_TOP);
    c.width = stats.at<int>(label, cv::CC_STAT_WIDTH);
    c.height = stats.at<int>(label, cv::CC_STAT_HEIGHT);
    c.area = stats.at<int>(label, cv::CC_STAT_AREA);
    c.cx = centroids.at<double>(label, 0);
    c.cy = centroids.at<double>(label, 1);
    components.push_back(c);
  }
  return components;
}

void visit_marker_shapes(const cv::Mat& hsv, const MarkerVisitor& visit) {
  cv::Mat labels;
  for (HueGroup group : kHueGroups) {
    const cv::Mat mask = hue_group_mask(hsv, kMarkerMinSaturation, group);
    for (const MaskComponent& c : mask_components(mask, labels)) {
      if (marker_shaped(c.width, c.height, c.area)) visit(group, c, labels);
    }
  }
}

}  // namespace vision
