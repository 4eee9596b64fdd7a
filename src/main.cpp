// QUORVA_FISH entry: without arguments the GUI role, with "--worker" the worker role.
#include <memory>
#include <string>
#include <vector>

#include "app/engine_context.h"
#include "app/program_entry.h"
#include "app/worker_startup.h"
#include "reports/install.h"
#include "reports/writer_factories.h"

namespace {

// The worker seals its reports and diagnostics for the key of the public configuration and keeps
// tuning values out of its log; without that key it does not run.
void install_sealed_diagnostics(app::EngineContext& context) {
  auto factories = std::make_shared<reports::WriterFactories>(reports::plain_writer_factories());
  reports::install(*factories);
  context.writers = std::move(factories);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  // The parts the worker hands its run to (side-task host, engine) and the main window are joined
  // here as they are built; a worker reaching a missing part ends with status 1 at that step, and
  // the GUI role reports that it has no window.
  app::WorkerServices services;
  services.install = install_sealed_diagnostics;
  return app::program_main(arguments, services, {});
}
