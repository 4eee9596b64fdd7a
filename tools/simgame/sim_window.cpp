#include "sim_window.h"

#include <stdexcept>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core/json.h"
#include "event_log.h"
#include "game_window.h"
#include "input_log.h"

// After OpenCV: Xlib's macros would break its headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/x11/x_resource.h"

namespace simgame {
namespace {

// The picture of the client area as B,G,R,X rows.
cv::Mat client_picture(const SimOptions& o) {
  if (o.image.empty()) return cv::Mat(o.height, o.width, CV_8UC4, cv::Scalar(o.color[2], o.color[1], o.color[0], 0));
  cv::Mat png = cv::imread(o.image, cv::IMREAD_COLOR);
  if (png.empty()) throw std::runtime_error("cannot read the picture " + o.image);
  if (png.cols != o.width || png.rows != o.height)
    cv::resize(png, png, cv::Size(o.width, o.height), 0, 0, cv::INTER_AREA);
  cv::Mat bgrx;
  cv::cvtColor(png, bgrx, cv::COLOR_BGR2BGRA);
  return bgrx;
}

}  // namespace

struct SimWindow::Impl {
  explicit Impl(const SimOptions& o) : options(o), window(o) { paint_background(); }

  ~Impl() {
    if (background) XFreePixmap(window.display(), background);
  }

  // The picture becomes the window's background, so the server repaints it by itself.
  void paint_background() {
    Display* display = window.display();
    const int screen = DefaultScreen(display);
    cv::Mat picture = client_picture(options);
    const int depth = DefaultDepth(display, screen);
    background = XCreatePixmap(display, window.id(), static_cast<unsigned>(options.width),
                               static_cast<unsigned>(options.height), static_cast<unsigned>(depth));
    // The pixels belong to `picture`.
    const platform::x11::ImageHeader image(
        XCreateImage(display, DefaultVisual(display, screen), static_cast<unsigned>(depth), ZPixmap, 0,
                     reinterpret_cast<char*>(picture.data), static_cast<unsigned>(options.width),
                     static_cast<unsigned>(options.height), 32, static_cast<int>(picture.step)));
    if (!image) throw std::runtime_error("cannot make the window picture");
    GC gc = XCreateGC(display, background, 0, nullptr);
    XPutImage(display, background, gc, image.get(), 0, 0, 0, 0, static_cast<unsigned>(options.width),
              static_cast<unsigned>(options.height));
    XFreeGC(display, gc);
    XSetWindowBackgroundPixmap(display, window.id(), background);
  }

  SimOptions options;
  GameWindow window;
  Pixmap background = 0;
};

SimWindow::SimWindow(const SimOptions& options) : impl_(std::make_unique<Impl>(options)) {}

SimWindow::~SimWindow() = default;

void SimWindow::run(EventLog& log) {
  GameWindow& w = impl_->window;
  w.show();
  if (impl_->options.focus) w.take_focus();
  log.write("ready", w.ready_fields());
  for (;;) {
    XEvent e;
    XNextEvent(w.display(), &e);
    if (w.closes(e)) return;
    log_input_event(log, e);
  }
}

}  // namespace simgame
