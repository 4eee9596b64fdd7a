// QUORVA_FISH entry: without arguments the GUI role, with "--worker" the worker role.
#include <string>
#include <vector>

#include "app/program_entry.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  // The parts the worker hands its run to (sealed diagnostics, side-task host, engine) and the
  // main window are joined here as they are built; a worker reaching a missing part ends with
  // status 1 at that step, and the GUI role reports that it has no window.
  const app::WorkerServices services;
  return app::program_main(arguments, services, {});
}
