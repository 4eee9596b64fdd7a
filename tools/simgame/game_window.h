#pragma once
// The simulated game's top-level X11 window as both modes show it: its name and class, the
// window manager hints that keep it at the asked place and size, _NET_WM_PID, WM_DELETE_WINDOW,
// the input it listens to, and the focus it can take.
#include "core/json_fwd.h"
#include "sim_options.h"

#include <memory>

// After OpenCV (through sim_options.h): Xlib's macros would break its headers.
#include <X11/Xlib.h>

#include "platform/x11/connection.h"

namespace simgame {

class GameWindow {
 public:
  // Opens the display and creates the window (not yet shown). Throws std::runtime_error. X errors
  // are recorded on the connection (see error_trap()), never fatal.
  explicit GameWindow(const SimOptions& options);
  // Destroys the window, unless the connection was lost, and closes the display.
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  Display* display() const { return display_; }
  platform::x11::Connection& connection() const { return *connection_; }
  Window id() const { return window_; }

  // Maps the window raised and waits until it is mapped and exposed.
  void show();
  // Asks an EWMH window manager to activate the window and sets the input focus to it.
  void take_focus();
  // True for the window manager's close request and for the window's destruction.
  bool closes(const XEvent& e) const;
  // The fields of the "ready" line: "window", "pid", "x", "y", "width", "height".
  core::Json ready_fields() const;

  // The server went away: no request may be sent any more, not even while closing.
  void mark_lost() { connection_->mark_broken(); }
  bool lost() const { return connection_->broken(); }

 private:
  void name_window();

  SimOptions options_;
  std::unique_ptr<platform::x11::Connection> connection_;
  Display* display_ = nullptr;  // connection_'s
  Window window_ = 0;
  Atom delete_atom_ = 0;
};

}  // namespace simgame
