#pragma once
// The fishing engine's entry, called once by the worker with the run's context: reads its
// arguments, lets only one engine run per user session, opens the engine log
// fishing_experimental.log in the data folder and runs the engine.
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/input/windows_input.h"
#include "engine/run/engine_run.h"

namespace app {
struct EngineContext;
}
namespace platform {
class NamedMutex;
}
namespace reports {
struct WriterFactories;
}

namespace engine {

// What the worker's composition root hands the entry for a run.
struct EngineParts {
  const reports::WriterFactories& writers;  // the makers of the run report and cycle diagnostics
  SideTasks& side_tasks;                    // the run's side-task host
  FrameWorkFactory frame_work;              // empty: the run's set-up fails with "frame_work_unavailable"
  // Receives the single-instance mutex once the entry holds it; its owner keeps it (the worker:
  // for the life of the process).
  std::unique_ptr<platform::NamedMutex>& instance;
};

// What the entry reaches outside itself; run_engine fills it with the real platform.
struct EngineServices {
  RunPlatform platform;  // its log is the root log: the entry adds the engine log's file handler
  Console& errors;       // standard error
  std::function<std::filesystem::path()> data_folder;  // made when missing
  std::filesystem::path report_root;
  EngineParts parts;
};

// In this order: the arguments (a refused list: the usage and the reason on `errors`, then
// app::EngineUsageExit); OpenCV's two worker threads; the single-instance mutex (held elsewhere:
// the two already-running lines on `out` and a normal return); the engine log; the run. When the
// run fails: the record "Fatal error" with the trace, the event "error" {"code": "engine_error"},
// the trace on `out`, and the error passed on.
void engine_main(app::EngineContext& context, EngineServices& services);

// The worker's engine entry on the real platform, the process's root log and standard streams.
void run_engine(app::EngineContext& context, const EngineParts& parts);

}  // namespace engine
