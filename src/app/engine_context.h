#pragma once
// What the worker hands the fishing engine for one run, and how the engine is reached.
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/json_fwd.h"

namespace reports {
struct WriterFactories;  // the run report and cycle diagnostics makers; defined by the reports module
}

namespace app {

class GuiBridge;
class SideTaskHost;

struct EngineContext {
  // The boot line's "config" object: the run configuration, the same object for the whole run.
  core::Json& config;
  // The worker bridge on the channel connection.
  GuiBridge& bridge;
  // The side-task host of this run (set before the engine is called).
  SideTaskHost* extensions = nullptr;
  // The writers the run makes its report and diagnostics with, as installed by the sealed
  // diagnostics; empty until that installation has run.
  std::shared_ptr<const reports::WriterFactories> writers;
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

// Installs the sealed report and diagnostics writers into the context and the log redaction
// filter into the root log. An exception ends the worker with status 1 before the engine runs.
using DiagnosticsInstaller = std::function<void(EngineContext& context)>;

}  // namespace app
