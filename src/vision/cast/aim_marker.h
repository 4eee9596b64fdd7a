#pragma once
// The aim dot that the game draws 5 px above the centre of its view during the fishing setup:
// its colour ("red", "white" or "unknown") and whether a cast may be made now, which is exactly
// when the dot is white. A pure function of one frame.
#include <array>
#include <optional>
#include <string>

#include "core/json_fwd.h"

namespace cv {
class Mat;
}

namespace vision {

// One accepted connected component of a colour mask: its pixel count and its centroid in frame
// pixels.
struct AimDot {
  int area = 0;
  double x = 0.0;
  double y = 0.0;
};

struct AimMarker {
  bool crop_fits = false;              // the 45 x 45 square around the marker centre lies in the frame
  std::string color = "unknown";       // "red", "white" or "unknown"
  std::optional<AimDot> dot;           // the chosen dot (the greatest red one, else white one)
  std::array<double, 3> background{};  // medians of blue, green and red over the background ring

  bool cast_ready() const { return color == "white"; }

  // {"aim_color", "cast_ready", "aim_center": [x, y] or null, "aim_pixels", "aim_background":
  // [b, g, r]}; only {"aim_color": "unknown", "cast_ready": false} when the crop does not fit.
  core::Json to_json() const;
};

// Crop geometry: the marker centre is (w * 0.5, h * 535 / 1080), each rounded half to even, and
// the crop spans 22 px either side of it; (960, 535) in the 1920 x 1080 reference frame.
inline constexpr int kAimCropHalf = 22;
inline constexpr int kAimCropSize = 2 * kAimCropHalf + 1;

// Reads the dot of an 8-bit three-channel B, G, R frame of any size; the frame is only read.
AimMarker read_aim_marker(const cv::Mat& image);

// read_aim_marker(image).to_json().
core::Json aim_marker(const cv::Mat& image);

// The per-pixel colour tests (every threshold inclusive). `background_red` is the median red of the
// background ring; `background_lowest` the smallest of its three channel medians.
bool red_aim_pixel(int blue, int green, int red, double background_red);
bool white_aim_pixel(int blue, int green, int red, double background_lowest);

// Whether a connected component of a mask is a dot: bounding box 3..12 px wide and high, area
// 7..105, width / height in 0.5..2.0 and its centroid (crop pixels) at most 15 px from the crop
// centre (22, 22).
bool aim_dot_shape(int width, int height, int area, double centroid_x, double centroid_y);

}  // namespace vision
