#pragma once
// The GUI process: the program started without arguments.
#include <functional>
#include <memory>
#include <string>

#include "core/log.h"

namespace gui {

// Starts the program's text recognition start-up check and returns its owner, which the GUI keeps
// until the window is gone (destroying it waits for the check). Handed in by the program so the
// window's entry does not link the recognition itself.
using StartupCheck = std::function<std::shared_ptr<void>(core::Logger& log)>;

// Opens gui.log, takes or makes the application object, makes sure one main window runs per user,
// shows it and lets a second start bring it back to the front, schedules the installer's ready signal (`update_ready_event`, taken from the
// environment before any thread started; 250 ms) and `startup_check` (900 ms), and runs the event loop. Returns 0 at once when another GUI holds the single-instance
// lock (after calling that GUI to the front) or the lock cannot be made, else the loop's result once the window has closed and been
// destroyed.
int main(const std::string& update_ready_event, const StartupCheck& startup_check);

}  // namespace gui
