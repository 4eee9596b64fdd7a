#pragma once
// What the worker start-up needs of the side-task host that runs the chores inside the engine
// loop. The host is built once per worker run; it reads the bridge's observe_alerts() on every
// tick of its own.
#include <functional>
#include <memory>
#include <string>

#include "core/json_fwd.h"

namespace app {

class GuiBridge;

class SideTaskHost {
 public:
  virtual ~SideTaskHost() = default;

  // Sees every event of the worker before its line is written, on the emitting thread (so from
  // several threads), with the event name and its named values, which it leaves unchanged. An
  // exception reaches the emitter and the event line is not written.
  virtual void observe_event(const std::string& event, const core::Json& values) = 0;
};

// Builds the host of one run from the run configuration's "rod_profile" map (`settings`), the
// bridge and the run configuration. An exception ends the worker with status 1.
using SideTaskHostFactory =
    std::function<std::unique_ptr<SideTaskHost>(const core::Json& settings, GuiBridge& bridge, const core::Json& config)>;

}  // namespace app
