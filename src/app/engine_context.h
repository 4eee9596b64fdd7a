#pragma once
// What the worker hands the fishing engine for one run, and how the engine is reached.
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "core/json_fwd.h"

namespace core {
class RunChannel;
}

namespace app {

struct EngineContext {
  // The boot line's "config" object: the run configuration, the same object for the whole run.
  core::Json& config;
  // The worker's channel to the GUI.
  core::RunChannel& channel;
  // The engine's argument list: the program path as the process received it, "--gui-control",
  // "--fish-action", the fish action, "--line-length", the text of `line_lock_meters`.
  std::vector<std::string> arguments;
};

// Thrown by the engine entry when it refuses its argument list, after it has written its usage
// message to the standard error. The worker then ends with status 2 and records no error.
class EngineUsageExit : public std::exception {
 public:
  const char* what() const noexcept override { return "engine usage error"; }
};

// The engine entry: runs one engine run on the calling thread and returns when it has ended.
// Any exception other than EngineUsageExit ends the worker with status 1.
using EngineEntry = std::function<void(EngineContext& context)>;

// Installs the sealed report and diagnostics writers the engine will report with and the log
// redaction filter into the root log. An exception ends the worker with status 1 before the engine
// runs.
using DiagnosticsInstaller = std::function<void()>;

// Sees every event of the worker before its line is written, on the emitting thread (so from
// several threads), with the event name and its named values, which it leaves unchanged. An
// exception reaches the emitter and the event line is not written.
using EventObserver = std::function<void(const std::string& event, const core::Json& values)>;

// Builds the side-task host of one run from the run configuration's "rod_profile" map
// (`settings`), the channel and the run configuration, and gives the observer through which the
// host sees every event. An exception ends the worker with status 1.
using SideTaskHostFactory =
    std::function<EventObserver(const core::Json& settings, core::RunChannel& channel, const core::Json& config)>;

// Stops the side-task host built for the run and joins its threads, so that nothing of the host
// reaches the channel afterwards. Called once the engine has ended, after the host's observer is
// gone from the bridge and before the bridge itself goes; must not raise.
using SideTaskHostEnd = std::function<void()>;

}  // namespace app
