#pragma once
// Grabbing a rectangle of the 1920x1080 reference frame from the game window: the rectangle is
// scaled into the window box (each product rounded, halves to even), grabbed, stripped of its
// fourth byte and resized with area interpolation back to its reference size.
#include <opencv2/core/mat.hpp>

#include "platform/desktop.h"

namespace platform {
class ScreenGrabber;
}

namespace tasks {

inline constexpr double kReferenceWidth = 1920.0;
inline constexpr double kReferenceHeight = 1080.0;

// How the scaled width and height are rounded: the chips and the trap strip keep at least one
// pixel in each direction, the offer region takes the plain rounded product.
enum class MinimumSize { none, one_pixel };

// The screen region of reference rectangle `rect` inside `box`.
platform::Box reference_region(const platform::Box& box, const cv::Rect& rect, MinimumSize minimum);

// What a grab gives: B,G,R (CV_8UC3), or the grey of those B,G,R (CV_8UC1, the BT.601 weights).
enum class GrabPixels { bgr, grey };

// Grabs `rect` at exactly rect's size. The buffers are reused from call to call, so a caller that
// grabs repeatedly keeps one RegionGrab; the result is valid until its next grab.
class RegionGrab {
 public:
  const cv::Mat& grab(platform::ScreenGrabber& screen, const platform::Box& box, const cv::Rect& rect,
                      MinimumSize minimum, GrabPixels pixels = GrabPixels::bgr);

 private:
  cv::Mat raw_;
  cv::Mat bgr_;
  cv::Mat scaled_;
  cv::Mat out_;
};

}  // namespace tasks
