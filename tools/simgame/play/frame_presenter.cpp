#include "play/frame_presenter.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <stdexcept>

#include "game_window.h"

namespace simgame {

FramePresenter::FramePresenter(GameWindow& window, cv::Size size) : window_(window) {
  Display* d = window.display();
  const int screen = DefaultScreen(d);
  Visual* visual = DefaultVisual(d, screen);
  const unsigned depth = static_cast<unsigned>(DefaultDepth(d, screen));
  const auto width = static_cast<unsigned>(size.width);
  const auto height = static_cast<unsigned>(size.height);
  if (XShmQueryExtension(d)) {
    XShmSegmentInfo probe{};
    platform::x11::ImageHeader image(XShmCreateImage(d, visual, depth, ZPixmap, nullptr, &probe, width, height));
    if (image && platform::x11::is_plain_bgrx(*image)) {
      segment_ = platform::x11::SharedSegment::attach(window.connection(),
                                                      static_cast<std::size_t>(image->bytes_per_line) * height,
                                                      platform::x11::SharedSegment::Writer::client);
      if (segment_) {
        completion_type_ = XShmGetEventBase(d) + ShmCompletion;
        segment_->bind(*image);
        image_ = std::move(image);
      }
    }
  }
  if (!image_) {
    pixels_.create(size, CV_8UC4);
    image_.reset(XCreateImage(d, visual, depth, ZPixmap, 0, reinterpret_cast<char*>(pixels_.data), width, height, 32,
                              static_cast<int>(pixels_.step)));
    if (!image_ || !platform::x11::is_plain_bgrx(*image_))
      throw std::runtime_error("the screen does not store pixels as 32-bit B,G,R,X");
  }
  canvas_ = cv::Mat(size, CV_8UC4, image_->data, static_cast<std::size_t>(image_->bytes_per_line));
  canvas_.setTo(cv::Scalar::all(0));
  gc_ = XCreateGC(d, window.id(), 0, nullptr);
}

FramePresenter::~FramePresenter() {
  image_.reset();
  segment_.reset();  // detaches the server's side only while the connection is alive
  if (!window_.lost()) XFreeGC(window_.display(), gc_);
}

cv::Mat& FramePresenter::canvas() {
  // The server is done with a put once a later request (its completion event, or the reply of a
  // round trip) has been seen.
  if (segment_ && LastKnownRequestProcessed(window_.display()) < put_serial_) XSync(window_.display(), False);
  return canvas_;
}

void FramePresenter::show() {
  Display* d = window_.display();
  const auto width = static_cast<unsigned>(canvas_.cols);
  const auto height = static_cast<unsigned>(canvas_.rows);
  if (segment_) {
    put_serial_ = NextRequest(d);
    XShmPutImage(d, window_.id(), gc_, image_.get(), 0, 0, 0, 0, width, height, True);
  } else {
    XPutImage(d, window_.id(), gc_, image_.get(), 0, 0, 0, 0, width, height);
  }
  XFlush(d);
}

}  // namespace simgame
