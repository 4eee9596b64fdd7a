#pragma once
// Colour classes of the reel HUD on OpenCV's 8-bit HSV scale (hue 0..179): the saturated pixels of
// the fish marker and of the catch-progress strip, their three hue groups, the shape tests of a
// marker stem and of a progress run, and the naming of a component from its median hue.
#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include <opencv2/core/mat.hpp>

namespace vision {

// Least value of every saturated pixel the reel searches look at.
inline constexpr int kReelMinValue = 70;
// Least saturation of a fish marker pixel.
inline constexpr int kMarkerMinSaturation = 100;
// Least saturation of a progress run pixel in the recovery searches.
inline constexpr int kProgressRunMinSaturation = 135;

// Hue groups, always visited in this order: red (hue <= 10 or >= 170), yellow (10 < hue < 38),
// green (38 <= hue <= 95). Together they are the coloured hues.
enum class HueGroup { red, yellow, green };
inline constexpr std::array<HueGroup, 3> kHueGroups{HueGroup::red, HueGroup::yellow, HueGroup::green};

// Masks (CV_8U, 0 and 255) over an 8-bit HSV image. Every mask asks value >= 70.
// Any hue:
cv::Mat saturated_mask(const cv::Mat& hsv, int min_saturation);
// Coloured hues only:
cv::Mat coloured_mask(const cv::Mat& hsv, int min_saturation);
// One hue group only:
cv::Mat hue_group_mask(const cv::Mat& hsv, int min_saturation, HueGroup group);

// Median hue of a coloured component. Coloured hues are <= 95 or >= 170, so a hue h >= 170 is taken
// as h - 180 (the range -10..95 has no gap and red sits in one piece around 0), the median is the
// mean of the two middle values for an even count, and a negative median is given back + 180.
// Plain numbers without that unwrapping would put the median of a red component split between
// hues 2 and 178 at 90, in the green range.
double coloured_hue_median(std::vector<double> hues);

// "red" when hue < 10 or >= 170, else "yellow" when hue < 38, else "green".
std::string_view colour_name(double hue);

// A fish marker stem: 2 <= width <= 10, 9 <= height <= 25, area >= 18, height / width >= 1.5.
bool marker_shaped(int width, int height, int area);
// A progress run: width >= 8, 2 <= height <= 9, area / (width x height) >= 0.6.
bool progress_run_shaped(int width, int height, int area);

// One 8-connected component of a mask, with its statistics.
struct MaskComponent {
  int label = 0;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int area = 0;
  double cx = 0.0;  // centroid column
  double cy = 0.0;  // centroid row
};

// Every component of `mask` but the background, in label order; `labels` receives the label image.
std::vector<MaskComponent> mask_components(const cv::Mat& mask, cv::Mat& labels);

// Marker-shaped components of the coloured pixels (saturation >= 100) of an HSV image, hue group by
// hue group (red, yellow, green), each group in label order. `visit` gets the group, the component
// and the group's label image.
using MarkerVisitor = std::function<void(HueGroup group, const MaskComponent& component, const cv::Mat& labels)>;
void visit_marker_shapes(const cv::Mat& hsv, const MarkerVisitor& visit);

}  // namespace vision
