#pragma once
// Builds the worker's side-task host of one run with the real chores, each behind the narrow
// interface the host calls.
#include <filesystem>
#include <memory>

#include "core/json_fwd.h"
#include "engine/run/side_tasks.h"

namespace core {
class Clock;
class Logger;
class RunChannel;
}  // namespace core

namespace tasks {

// What the chores share: the engine's clock, the log the engine entry gives its sink, and the
// folder of the shipped pictures (rod pictures below "rod").
struct TaskServices {
  core::Clock& clock;
  core::Logger& log;
  std::filesystem::path assets;
};

// `settings` is the run's "rod_profile" entry, `config` the run configuration (anything that is not
// an object reads as {}). A switch is on only when it holds the boolean true. Starts no thread and
// presses nothing; a chore that cannot be built (a missing picture) throws.
std::unique_ptr<engine::SideTasks> make_local_extensions(const core::Json& settings, core::RunChannel& channel,
                                                         const core::Json& config, const TaskServices& services);
// The same with the steady clock, the root log and the program's asset folder.
std::unique_ptr<engine::SideTasks> make_local_extensions(const core::Json& settings, core::RunChannel& channel,
                                                         const core::Json& config);

}  // namespace tasks
