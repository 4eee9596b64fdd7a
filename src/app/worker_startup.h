#pragma once
// The worker role: checks the environment and the parent the GUI gave it, proves itself over the
// channel, receives the run, builds the bridge and runs the engine until it ends.
#include <string>

#include "app/engine_context.h"

namespace app {

// Variables through which the GUI hands a worker its channel.
inline constexpr const char* kTokenVariable = "QUORVA_GUI_TOKEN";
inline constexpr const char* kPortVariable = "QUORVA_GUI_PORT";
inline constexpr const char* kParentVariable = "QUORVA_GUI_PARENT";

// Exit status of a worker that refuses its environment, its parent or its boot line.
inline constexpr int kWorkerRefused = 2;

// The neighbours the worker start-up calls, in the order of the start-up; the worker's composition
// root (worker_services.h) fills them. An empty member means the part is missing from this build:
// the worker then ends with status 1 at that step.
struct WorkerServices {
  DiagnosticsInstaller install;
  SideTaskHostFactory side_task_host;
  EngineEntry engine;
  // Empty: the host has no threads of its own to stop.
  SideTaskHostEnd end_side_tasks;
};

// Runs the worker role. `program_path` is the program path as the process received it (the
// engine's first argument). Gives 0 after the engine run, kWorkerRefused when the environment,
// the parent or the boot line is refused or the engine refused its arguments; every other
// failure is raised for the program entry.
int worker(const WorkerServices& services, const std::string& program_path);

// Whether the parent process runs this same program file.
bool parent_is_this_program();

}  // namespace app
