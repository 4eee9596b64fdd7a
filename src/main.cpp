// QUORVA_FISH entry: without arguments the GUI role, with "--worker" the worker role.
#include <string>
#include <vector>

#include "app/engine_context.h"
#include "app/program_entry.h"
#include "app/worker_startup.h"
#include "engine/frame/engine_frame_work.h"
#include "engine/run/engine_entry.h"
#include "reports/install.h"

namespace {

void run_fishing_engine(app::EngineContext& context) { engine::run_engine(context, engine::make_frame_work()); }

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  // The side-task host and the main window are joined here once they are built; until then a worker
  // ends with status 1 at the host's step, and the GUI role reports that it has no window.
  app::WorkerServices services;
  // The worker seals its reports and diagnostics for the key of the public configuration and keeps
  // tuning values out of its log; without that key it does not run.
  services.install = reports::install_sealed;
  services.engine = run_fishing_engine;
  return app::program_main(arguments, services, {});
}
