#include "sim_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core/json.h"
#include "event_log.h"

namespace simgame {
namespace {

// The picture of the client area as B,G,R,X rows.
cv::Mat client_picture(const SimOptions& o) {
  if (o.image.empty())
    return cv::Mat(o.height, o.width, CV_8UC4, cv::Scalar(o.color[2], o.color[1], o.color[0], 0));
  cv::Mat png = cv::imread(o.image, cv::IMREAD_COLOR);
  if (png.empty()) throw std::runtime_error("cannot read the picture " + o.image);
  if (png.cols != o.width || png.rows != o.height)
    cv::resize(png, png, cv::Size(o.width, o.height), 0, 0, cv::INTER_AREA);
  cv::Mat bgrx;
  cv::cvtColor(png, bgrx, cv::COLOR_BGR2BGRA);
  return bgrx;
}

core::Json pointer_fields(int x, int y, int root_x, int root_y, Time server_time) {
  core::Json j = core::Json::object();
  j["server_time"] = static_cast<long long>(server_time);
  j["x"] = x;
  j["y"] = y;
  j["root_x"] = root_x;
  j["root_y"] = root_y;
  return j;
}

}  // namespace

struct SimWindow::Impl {
  SimOptions options;
  Display* display = nullptr;
  Window window = 0;
  Pixmap background = 0;
  Atom delete_atom = 0;

  ~Impl() {
    if (!display) return;
    if (background) XFreePixmap(display, background);
    if (window) XDestroyWindow(display, window);
    XCloseDisplay(display);
  }

  void create() {
    display = XOpenDisplay(options.display.empty() ? nullptr : options.display.c_str());
    if (!display) throw std::runtime_error("cannot open the X display");
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    window = XCreateSimpleWindow(display, root, options.x, options.y, static_cast<unsigned>(options.width),
                                 static_cast<unsigned>(options.height), 0, 0, 0);
    XSelectInput(display, window,
                 KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                     FocusChangeMask | StructureNotifyMask | ExposureMask);
    paint_background(screen);
    name_window();
  }

  // The picture becomes the window's background, so the server repaints it by itself.
  void paint_background(int screen) {
    cv::Mat picture = client_picture(options);
    const int depth = DefaultDepth(display, screen);
    background = XCreatePixmap(display, window, static_cast<unsigned>(options.width),
                               static_cast<unsigned>(options.height), static_cast<unsigned>(depth));
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), static_cast<unsigned>(depth), ZPixmap, 0,
                                 reinterpret_cast<char*>(picture.data), static_cast<unsigned>(options.width),
                                 static_cast<unsigned>(options.height), 32, static_cast<int>(picture.step));
    if (!image) throw std::runtime_error("cannot make the window picture");
    GC gc = XCreateGC(display, background, 0, nullptr);
    XPutImage(display, background, gc, image, 0, 0, 0, 0, static_cast<unsigned>(options.width),
              static_cast<unsigned>(options.height));
    XFreeGC(display, gc);
    image->data = nullptr;  // the pixels belong to `picture`
    XDestroyImage(image);
    XSetWindowBackgroundPixmap(display, window, background);
  }

  void name_window() {
    XStoreName(display, window, options.title.c_str());
    XClassHint class_hint{const_cast<char*>("ng_sim_gameprocess"), const_cast<char*>("NgSimGameProcess")};
    XSetClassHint(display, window, &class_hint);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display, window, &hints);
    // Keeps a window manager from moving the window away from the asked position.
    XSizeHints size{};
    size.flags = USPosition | USSize | PPosition | PSize;
    size.x = options.x;
    size.y = options.y;
    size.width = options.width;
    size.height = options.height;
    XSetWMNormalHints(display, window, &size);
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    delete_atom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &delete_atom, 1);
  }

  void show_and_wait() {
    XMapRaised(display, window);
    bool mapped = false, exposed = false;
    while (!mapped || !exposed) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.type == MapNotify) mapped = true;
      if (e.type == Expose) exposed = true;
    }
  }

  void take_focus() {
    // An EWMH window manager is asked to activate the window; without one the focus is set.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
  }

  void log_event(EventLog& log, XEvent& e) {
    switch (e.type) {
      case KeyPress:
      case KeyRelease: {
        core::Json j = pointer_fields(e.xkey.x, e.xkey.y, e.xkey.x_root, e.xkey.y_root, e.xkey.time);
        j["keycode"] = e.xkey.keycode;
        const KeySym sym = XLookupKeysym(&e.xkey, 0);
        const char* name = XKeysymToString(sym);
        j["keysym"] = name ? name : "";
        j["state"] = e.xkey.state;
        log.write(e.type == KeyPress ? "key_press" : "key_release", j);
        break;
      }
      case ButtonPress:
      case ButtonRelease: {
        core::Json j = pointer_fields(e.xbutton.x, e.xbutton.y, e.xbutton.x_root, e.xbutton.y_root, e.xbutton.time);
        j["button"] = e.xbutton.button;
        if (e.xbutton.button == 4 || e.xbutton.button == 5) {
          // A wheel step arrives as a press and release of button 4 (away) or 5 (toward the user).
          if (e.type == ButtonPress) {
            j["direction"] = e.xbutton.button == 5 ? "toward_user" : "away";
            log.write("wheel", j);
          }
          break;
        }
        log.write(e.type == ButtonPress ? "button_press" : "button_release", j);
        break;
      }
      case MotionNotify:
        log.write("motion", pointer_fields(e.xmotion.x, e.xmotion.y, e.xmotion.x_root, e.xmotion.y_root,
                                           e.xmotion.time));
        break;
      case FocusIn:
      case FocusOut:
        log.write(e.type == FocusIn ? "focus_in" : "focus_out", core::Json::object());
        break;
      default:
        break;
    }
  }
};

SimWindow::SimWindow(const SimOptions& options) : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
  impl_->create();
}

SimWindow::~SimWindow() = default;

void SimWindow::run(EventLog& log) {
  Impl& s = *impl_;
  s.show_and_wait();
  if (s.options.focus) s.take_focus();
  core::Json ready = core::Json::object();
  ready["window"] = static_cast<unsigned long long>(s.window);
  ready["pid"] = static_cast<long long>(getpid());
  ready["x"] = s.options.x;
  ready["y"] = s.options.y;
  ready["width"] = s.options.width;
  ready["height"] = s.options.height;
  log.write("ready", ready);
  for (;;) {
    XEvent e;
    XNextEvent(s.display, &e);
    if (e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == s.delete_atom) return;
    if (e.type == DestroyNotify && e.xdestroywindow.window == s.window) return;
    s.log_event(log, e);
  }
}

}  // namespace simgame
