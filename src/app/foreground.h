#pragma once
// The GUI's foreground tests: is the game client, or this program's own window, in front?
// Each call asks the desktop afresh, keeps nothing, never fails (any failure answers false) and
// may be made from any thread.
#include <functional>

#include "platform/desktop.h"

namespace platform {
class Processes;
}

namespace app {

// What the tests look at. `own_window` tells whether a window id is one of this program's
// top-level windows (the GUI passes the ids of its windows; it must be callable from any thread).
// A window owned by this process counts as the program's own even without that callback.
struct DesktopSession {
  platform::Desktop& desktop;
  platform::Processes& processes;
  std::function<bool(platform::WindowId)> own_window;
};

// The foreground window belongs to this program or to the game client.
bool control_foreground(const DesktopSession& session) noexcept;

// The foreground window belongs to the game client and not to this program.
bool game_foreground(const DesktopSession& session) noexcept;

}  // namespace app
