#pragma once
// The user's desktop as the input object and the foreground tests see it: which top-level window
// has the foreground, which process owns it, and where its client area lies on the screen.
//
// Linux (X11) behaviour, decided here once:
// - Window ids are X window ids; 0 means "no window".
// - foreground_window(): when an EWMH window manager runs (a valid _NET_SUPPORTING_WM_CHECK window)
//   and publishes _NET_ACTIVE_WINDOW, that window (the client window, never the frame). Otherwise
//   the keyboard focus from XGetInputFocus, climbed to its top-level window; with a reparenting
//   manager without EWMH the client window below the frame (the one carrying WM_STATE). Focus
//   "PointerRoot" means the top-level window under the pointer; focus None or the root window
//   means no window. Every caller (input guard, watchdog, game window, foreground tests) uses
//   this one function, so the ids it gives compare equal.
// - window_pid(): the owner's process id as the X server knows it (X-Resource client ids, verified
//   by the server for local clients); when the server cannot tell, the window's _NET_WM_PID.
// - client_box(): XGetGeometry for the size (inside the border) and XTranslateCoordinates of the
//   client origin to the root window. X11 coordinates are physical pixels.
// - Answers that only change with an event are kept per thread between calls and given without
//   asking the server again: the owner of a window until it is destroyed, the client box of the
//   last window asked about until it or an ancestor is moved, resized, reparented or destroyed.
//   The events come with the next reply on the thread's connection, so the kept answers are as
//   fresh as the thread's last foreground_window() call (the engine loop asks that first).
// - A window that vanishes between calls answers "no window" / nullopt; X errors never end the
//   process. The object may be used from any thread: each thread gets its own X connection.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/display_options.h"

namespace platform {

using WindowId = std::uint64_t;

// A rectangle of the screen in physical pixels: the game window's client area ("window box") and
// every grab region. "left"/"top" may be negative on a monitor left of or above the primary one.
struct Box {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  // The foreground top-level window, or 0 when there is none.
  virtual WindowId foreground_window() = 0;
  // Process id of the window's owner; nullopt when the window is gone or the owner is unknown.
  virtual std::optional<long> window_pid(WindowId window) = 0;
  // The window's client area in screen pixels (no size limits applied); nullopt on failure.
  virtual std::optional<Box> client_box(WindowId window) = 0;
  // Gives the keyboard focus to a mapped window of this program (X11: XSetInputFocus with
  // RevertToParent at CurrentTime, so no older request time makes the server ignore it). Without a
  // window manager nothing else moves the focus to a window the user clicks or calls back; under a
  // manager the program's activation request does, and this agrees with it. A window that is not
  // viewable is left alone.
  virtual void focus_window(WindowId window) = 0;
};

// The desktop of the display. Connections are opened lazily, one per calling thread; when no server
// answers, every call gives "no window" / nullopt.
std::unique_ptr<Desktop> make_desktop(const DisplayOptions& display = {});

}  // namespace platform
