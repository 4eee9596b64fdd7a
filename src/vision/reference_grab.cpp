#include "vision/reference_grab.h"

#include <string>

#include <opencv2/imgproc.hpp>

#include "core/errors.h"
#include "platform/screen_grabber.h"

namespace vision {
namespace {

constexpr int kReferenceWidth = 1920;
constexpr int kReferenceHeight = 1080;

std::string size_text(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

void grab_checked(platform::ScreenGrabber& screen, const platform::Box& region, cv::Mat& out) {
  if (region.width <= 0 || region.height <= 0) {
    throw core::CodedError("frame_grab", "nothing to grab: " + size_text(region.width, region.height));
  }
  screen.grab_into(region, out);
  if (out.rows != region.height || out.cols != region.width || out.type() != CV_8UC4) {
    throw core::CodedError("frame_grab", "screen grab of " + size_text(region.width, region.height) + " gave " +
                                             size_text(out.cols, out.rows) + " with " + std::to_string(out.channels()) +
                                             " channels");
  }
}

void scale_to_reference(const cv::Mat& bgr, cv::Mat& out) {
  const cv::Size reference(kReferenceWidth, kReferenceHeight);
  if (bgr.size() == reference) {
    bgr.copyTo(out);
  } else {
    cv::resize(bgr, out, reference, 0, 0, cv::INTER_AREA);
  }
}

const cv::Mat& ReferenceGrab::grab(platform::ScreenGrabber& screen, const platform::Box& box) {
  grab_checked(screen, box, grabbed_);
  if (grabbed_.cols == kReferenceWidth && grabbed_.rows == kReferenceHeight) {
    cv::cvtColor(grabbed_, frame_, cv::COLOR_BGRA2BGR);
  } else {
    cv::cvtColor(grabbed_, bgr_, cv::COLOR_BGRA2BGR);
    scale_to_reference(bgr_, frame_);
  }
  return frame_;
}

}  // namespace vision
