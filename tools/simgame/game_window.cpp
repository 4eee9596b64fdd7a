#include "game_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <stdexcept>

#include "core/json.h"

namespace simgame {

GameWindow::GameWindow(const SimOptions& options) : options_(options) {
  connection_ = platform::x11::Connection::open(options.display);
  if (!connection_) throw std::runtime_error("cannot open the X display");
  display_ = connection_->display();
  const Window root = RootWindow(display_, DefaultScreen(display_));
  window_ = XCreateSimpleWindow(display_, root, options.x, options.y, static_cast<unsigned>(options.width),
                                static_cast<unsigned>(options.height), 0, 0, 0);
  XSelectInput(display_, window_,
               KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                   FocusChangeMask | StructureNotifyMask | ExposureMask);
  name_window();
}

GameWindow::~GameWindow() {
  if (!lost()) XDestroyWindow(display_, window_);  // a request would meet the dead connection
}

void GameWindow::name_window() {
  XStoreName(display_, window_, options_.title.c_str());
  XClassHint class_hint{const_cast<char*>("ng_sim_gameprocess"), const_cast<char*>("NgSimGameProcess")};
  XSetClassHint(display_, window_, &class_hint);
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = True;
  XSetWMHints(display_, window_, &hints);
  // Keeps a window manager from moving the window away from the asked position.
  XSizeHints size{};
  size.flags = USPosition | USSize | PPosition | PSize;
  size.x = options_.x;
  size.y = options_.y;
  size.width = options_.width;
  size.height = options_.height;
  XSetWMNormalHints(display_, window_, &size);
  const unsigned long pid = static_cast<unsigned long>(getpid());
  XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  delete_atom_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display_, window_, &delete_atom_, 1);
}

void GameWindow::show() {
  XMapRaised(display_, window_);
  bool mapped = false, exposed = false;
  while (!mapped || !exposed) {
    XEvent e;
    XNextEvent(display_, &e);
    if (e.type == MapNotify) mapped = true;
    if (e.type == Expose) exposed = true;
  }
}

void GameWindow::take_focus() {
  // An EWMH window manager is asked to activate the window; without one the focus is set.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window_;
  e.xclient.message_type = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 1;
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
  XSync(display_, False);
}

bool GameWindow::closes(const XEvent& e) const {
  if (e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == delete_atom_) return true;
  return e.type == DestroyNotify && e.xdestroywindow.window == window_;
}

core::Json GameWindow::ready_fields() const {
  core::Json ready = core::Json::object();
  ready["window"] = static_cast<unsigned long long>(window_);
  ready["pid"] = static_cast<long long>(getpid());
  ready["x"] = options_.x;
  ready["y"] = options_.y;
  ready["width"] = options_.width;
  ready["height"] = options_.height;
  return ready;
}

}  // namespace simgame
