#include "play/frame_presenter.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <stdexcept>

#include "game_window.h"
#include "play/x_errors.h"

namespace simgame {

// A shared-memory segment attached to the server. Marked for removal as soon as both sides are
// attached, so it disappears with the process whatever way that ends.
struct FramePresenter::Segment {
  static std::unique_ptr<Segment> attach(Display* display, std::size_t bytes) {
    auto segment = std::make_unique<Segment>(display);
    XShmSegmentInfo& info = segment->info;
    info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (info.shmid < 0) return nullptr;
    void* address = shmat(info.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
      shmctl(info.shmid, IPC_RMID, nullptr);
      return nullptr;
    }
    info.shmaddr = static_cast<char*>(address);
    info.readOnly = True;
    const unsigned long errors_before = x_error_count();
    const bool attached = XShmAttach(display, &info);
    XSync(display, False);
    shmctl(info.shmid, IPC_RMID, nullptr);
    if (!attached || x_error_count() != errors_before) return nullptr;  // the destructor detaches locally
    segment->attached = true;
    return segment;
  }

  explicit Segment(Display* d) : display(d) {}
  ~Segment() {
    if (attached && display) XShmDetach(display, &info);
    if (info.shmaddr) shmdt(info.shmaddr);
  }

  Display* display;  // null once the connection is lost
  XShmSegmentInfo info{};
  bool attached = false;
};

void FramePresenter::ImageDeleter::operator()(XImage* image) const {
  // The pixels belong to the segment or to pixels_, the shared image's segment record to segment_;
  // XDestroyImage would free both.
  image->data = nullptr;
  image->obdata = nullptr;
  XDestroyImage(image);
}

namespace {

bool plain_bgrx(const XImage& image) {
  return image.bits_per_pixel == 32 && image.byte_order == LSBFirst && image.red_mask == 0xFF0000 &&
         image.green_mask == 0xFF00 && image.blue_mask == 0xFF;
}

}  // namespace

FramePresenter::FramePresenter(GameWindow& window, cv::Size size) : window_(window) {
  Display* d = window.display();
  const int screen = DefaultScreen(d);
  Visual* visual = DefaultVisual(d, screen);
  const unsigned depth = static_cast<unsigned>(DefaultDepth(d, screen));
  const auto width = static_cast<unsigned>(size.width);
  const auto height = static_cast<unsigned>(size.height);
  if (XShmQueryExtension(d)) {
    XShmSegmentInfo probe{};
    std::unique_ptr<XImage, ImageDeleter> image(XShmCreateImage(d, visual, depth, ZPixmap, nullptr, &probe, width, height));
    if (image && plain_bgrx(*image)) {
      segment_ = Segment::attach(d, static_cast<std::size_t>(image->bytes_per_line) * height);
      if (segment_) {
        completion_type_ = XShmGetEventBase(d) + ShmCompletion;
        image->obdata = reinterpret_cast<char*>(&segment_->info);
        image->data = segment_->info.shmaddr;
        image_ = std::move(image);
      }
    }
  }
  if (!image_) {
    pixels_.create(size, CV_8UC4);
    image_.reset(XCreateImage(d, visual, depth, ZPixmap, 0, reinterpret_cast<char*>(pixels_.data), width, height,
                              32, static_cast<int>(pixels_.step)));
    if (!image_ || !plain_bgrx(*image_))
      throw std::runtime_error("the screen does not store pixels as 32-bit B,G,R,X");
  }
  canvas_ = cv::Mat(size, CV_8UC4, image_->data, static_cast<std::size_t>(image_->bytes_per_line));
  canvas_.setTo(cv::Scalar::all(0));
  gc_ = XCreateGC(d, window.id(), 0, nullptr);
}

FramePresenter::~FramePresenter() {
  image_.reset();
  if (window_.lost()) {
    if (segment_) segment_->display = nullptr;
    segment_.reset();
    return;
  }
  segment_.reset();
  XFreeGC(window_.display(), gc_);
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
