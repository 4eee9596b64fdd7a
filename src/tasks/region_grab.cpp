#include "tasks/region_grab.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "core/pynum.h"
#include "platform/screen_grabber.h"

namespace tasks {
namespace {

int rounded(double x) { return static_cast<int>(core::round_half_even(x)); }

}  // namespace

platform::Box reference_region(const platform::Box& box, const cv::Rect& rect, MinimumSize minimum) {
  const double sx = box.width / kReferenceWidth;
  const double sy = box.height / kReferenceHeight;
  int width = rounded(rect.width * sx);
  int height = rounded(rect.height * sy);
  if (minimum == MinimumSize::one_pixel) {
    width = std::max(1, width);
    height = std::max(1, height);
  }
  return {box.left + rounded(rect.x * sx), box.top + rounded(rect.y * sy), width, height};
}

const cv::Mat& RegionGrab::grab(platform::ScreenGrabber& screen, const platform::Box& box, const cv::Rect& rect,
                                MinimumSize minimum, GrabPixels pixels) {
  screen.grab_into(reference_region(box, rect, minimum), raw_);
  const int to_pixels = pixels == GrabPixels::grey ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGRA2BGR;
  if (raw_.size() == rect.size()) {
    cv::cvtColor(raw_, out_, to_pixels);
    return out_;
  }
  // Area resizing is the costly step: it runs on three channels rather than four. The grey of the
  // resized B,G,R is taken afterwards, as the B,G,R picture would give it.
  cv::cvtColor(raw_, bgr_, cv::COLOR_BGRA2BGR);
  if (pixels == GrabPixels::bgr) {
    cv::resize(bgr_, out_, rect.size(), 0, 0, cv::INTER_AREA);
  } else {
    cv::resize(bgr_, scaled_, rect.size(), 0, 0, cv::INTER_AREA);
    cv::cvtColor(scaled_, out_, cv::COLOR_BGR2GRAY);
  }
  return out_;
}

}  // namespace tasks
