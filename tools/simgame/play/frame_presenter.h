#pragma once
// Puts 32-bit B,G,R,X pictures of the window's size into the game window: through a MIT-SHM image
// when the server offers the extension and lets the segment be attached (the server reads the
// pixels straight from shared memory), otherwise through a plain XPutImage that sends the pixels
// over the connection.
#include <memory>

#include <opencv2/core/mat.hpp>

// After OpenCV: Xlib's macros would break its headers.
#include <X11/Xlib.h>

#include "platform/x11/shared_segment.h"
#include "platform/x11/x_resource.h"

namespace simgame {

class GameWindow;

class FramePresenter {
 public:
  // Needs a screen whose default visual stores pixels as 32-bit B,G,R,X (depth 24 or 32);
  // throws std::runtime_error otherwise.
  FramePresenter(GameWindow& window, cv::Size size);
  ~FramePresenter();
  FramePresenter(const FramePresenter&) = delete;
  FramePresenter& operator=(const FramePresenter&) = delete;

  bool shared() const { return segment_ != nullptr; }

  // The picture show() puts into the window (CV_8UC4, the window's size), holding what was shown
  // last. With shared memory it first waits until the server has read the previous picture, so
  // that the caller may write into it.
  cv::Mat& canvas();
  // Puts the canvas into the window and sends the request.
  void show();
  // True for the server's event that it has read a shared picture (never without shared memory).
  bool is_completion(const XEvent& e) const { return segment_ && e.type == completion_type_; }

 private:
  GameWindow& window_;
  std::unique_ptr<platform::x11::SharedSegment> segment_;  // null: plain XPutImage
  platform::x11::ImageHeader image_;                       // over the segment's memory or pixels_
  cv::Mat pixels_;                                         // the plain image's pixels (unused with shared memory)
  cv::Mat canvas_;                                         // header over the image's pixels
  GC gc_ = nullptr;
  unsigned long put_serial_ = 0;  // request number of the last shared put
  int completion_type_ = -1;
};

}  // namespace simgame
