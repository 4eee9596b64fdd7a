// QUORVA_FISH entry: without arguments the GUI role, with "--worker" the worker role.
#include <string>
#include <vector>

#include "app/program_entry.h"
#include "worker_services.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  // The side-task host and the main window are joined here once they are built; until then a worker
  // ends with status 1 at the host's step, and the GUI role reports that it has no window.
  const app::WorkerServices services = program::worker_services();
  return app::program_main(arguments, services, {});
}
