#pragma once
// The game's whole client as the 1920 x 1080 B,G,R reference frame, for every user that reads the
// whole client at once (the scene watcher, the catch reading, the chores).
#include <opencv2/core/mat.hpp>

#include "platform/desktop.h"

namespace platform {
class ScreenGrabber;
}

namespace vision {

// Grabs `region` into `out` (B,G,R,X). Throws core::CodedError "frame_grab" when the region has no
// area or the grab does not have the region's size and four 8-bit channels; a refused grab raises
// the grabber's own error.
void grab_checked(platform::ScreenGrabber& screen, const platform::Box& region, cv::Mat& out);

// A B,G,R picture of any size scaled to 1920 x 1080 with area interpolation into `out` (copied
// when it already has that size).
void scale_to_reference(const cv::Mat& bgr, cv::Mat& out);

// One per user and thread: the buffers are reused from call to call.
class ReferenceGrab {
 public:
  // The client box as the reference frame; valid until the next call.
  const cv::Mat& grab(platform::ScreenGrabber& screen, const platform::Box& box);

 private:
  cv::Mat grabbed_;  // B,G,R,X as the grabber gives it
  cv::Mat bgr_;      // without the fourth byte
  cv::Mat frame_;    // the reference frame
};

}  // namespace vision
