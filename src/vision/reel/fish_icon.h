#pragma once
// Tests for the small dark fish icon that the reel HUD draws just above the coloured fish marker.
// Both look in a window above a point of the frame, take the window border's brightness as the
// local background and accept the first dark component whose size and place fit an icon.
namespace cv {
class Mat;
}

namespace vision {

// Lenient test, used when ranking marker candidates of the reel crop. `image` is the 8-bit BGR
// frame, (x, y) a point of it (fractional allowed, e.g. a blob centroid). The window spans the rows
// 29 to 11 above and the columns 15 left to 15 right of the point (truncated), clipped to the frame;
// a clipped window of fewer than 20 columns or 14 rows gives false.
bool fish_icon_present(const cv::Mat& image, double x, double y);

// Strict test, used to confirm a marker found without tracking context. The point is rounded
// half to even; the 51 x 29 window (rows 37 to 9 above, columns 25 left to 25 right) must lie wholly
// inside the frame, otherwise the answer is false.
bool strict_fish_icon(const cv::Mat& image, double x, double y);

}  // namespace vision
