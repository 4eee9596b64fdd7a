#include "worker_services.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/engine_context.h"
#include "app/signed_envelope.h"
#include "core/errors.h"
#include "core/log.h"
#include "engine/frame/engine_frame_work.h"
#include "engine/run/engine_entry.h"
#include "platform/named_mutex.h"
#include "reports/sealed_writers.h"
#include "tasks/make_local_extensions.h"

namespace program {
namespace {

// What the worker's services make, in the order of the start-up, kept for the life of the process
// (the side-task host only until the run's end).
struct WorkerState {
  std::optional<reports::WriterFactories> writers;
  std::unique_ptr<engine::SideTasks> side_tasks;
  // Held from the engine's start on and never given back while the process lives.
  std::unique_ptr<platform::NamedMutex> instance;
};

app::SideTaskHostFactory host_step(std::shared_ptr<WorkerState> state, engine::SideTasksFactory make_host) {
  return [state = std::move(state), make_host = std::move(make_host)](
             const core::Json& settings, core::RunChannel& channel, const core::Json& config) -> app::EventObserver {
    state->side_tasks = make_host(settings, channel, config);
    if (!state->side_tasks) throw core::CodedError("side_tasks_unavailable", "no side-task host was built");
    engine::SideTasks* host = state->side_tasks.get();
    return [host](const std::string& event, const core::Json& values) { host->observe_event(event, values); };
  };
}

}  // namespace

app::WorkerServices worker_services(WorkerParts parts) {
  auto state = std::make_shared<WorkerState>();
  app::WorkerServices services;
  // The worker seals its reports and diagnostics for the key of the public configuration and keeps
  // tuning values out of its log; without that key it does not run.
  services.install = [state] { state->writers = reports::sealed_writers(app::public_config(), core::Logger::root()); };
  engine::SideTasksFactory make_host = std::move(parts.side_tasks);
  if (!make_host) {
    make_host = [](const core::Json& settings, core::RunChannel& channel, const core::Json& config) {
      return tasks::make_local_extensions(settings, channel, config);
    };
  }
  services.side_task_host = host_step(state, std::move(make_host));
  // The host's watcher threads write through the run's channel: they are stopped and joined
  // here, before the worker's bridge goes, not left to the end of the process.
  services.end_side_tasks = [state] { state->side_tasks.reset(); };
  services.engine = [state](app::EngineContext& context) {
    if (!state->writers || !state->side_tasks) {
      throw core::CodedError("engine_unavailable", "the engine runs after the writers and the side-task host");
    }
    engine::run_engine(
        context, engine::EngineParts{*state->writers, *state->side_tasks, engine::make_frame_work(), state->instance});
  };
  return services;
}

}  // namespace program
