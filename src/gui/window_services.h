#pragma once
// What the window is built from: its clocks, the makers of its worker control, its bot client and
// its update clients, the installer hand-over, the log its handlers report failures to, and its
// views of the desktop and the keys. The GUI entry passes the production set; tests pass fakes.
#include <functional>
#include <memory>
#include <string>

#include "core/json_fwd.h"

namespace app {
class WorkerControl;
}
namespace core {
class Clock;
class Logger;
class WallClock;
}  // namespace core
namespace platform {
class Desktop;
class KeyState;
class Processes;
}  // namespace platform
namespace telegram {
class BotClient;
}

namespace gui {

class UpdateClientApi;

// Posts one window event; callable from any thread.
using EmitFn = std::function<void(const std::string& name, const core::Json& data)>;

// Each member says what an empty one (null pointer, empty function) means: "required" (must be
// set), "empty = none" (the window goes without it) or "empty = the program's own" (the window
// uses the production one). Pointed-to objects must outlive the window.
struct WindowServices {
  core::Clock* clock = nullptr;     // monotonic; required
  core::WallClock* wall = nullptr;  // for the statistics' days; required
  std::function<std::unique_ptr<app::WorkerControl>(EmitFn)> make_worker;  // required
  std::function<std::unique_ptr<telegram::BotClient>(EmitFn)> make_bot;  // empty = none (no bot)
  core::Logger* log = nullptr;  // failures caught in handlers; empty = none (not logged)
  // The client of one update check or download, made on the GUI thread; empty = the program's own.
  std::function<std::shared_ptr<UpdateClientApi>()> make_update_client;
  // Hands a downloaded update to the installer and returns once it waits for this process to end
  // (runs on a task thread); empty = the program's own hand-over.
  std::function<void(const core::Json& pending)> launch_installer;
  // The foreground tests look at `desktop` and `processes` (either empty = none: no foreground
  // test passes); the listener polls the hotkey through `key_state` (empty = none: no hotkey
  // listener). All three must be usable from any thread.
  platform::Desktop* desktop = nullptr;
  platform::Processes* processes = nullptr;
  platform::KeyState* key_state = nullptr;
};

}  // namespace gui
