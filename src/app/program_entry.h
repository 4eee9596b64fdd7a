#pragma once
// The program's entry: chooses the GUI or the worker role and turns the outcome into the exit
// status (0 after the GUI or a worker run, 1 after an unexpected failure, 2 for a refused
// argument list, environment, parent or boot line).
#include <functional>
#include <string>
#include <vector>

#include "app/worker_startup.h"

namespace app {

// `arguments` is the whole argument list, the program path first. No further argument runs
// `run_gui` (the GUI role; an empty function means this build has no window, which is reported
// on standard error with status 1); exactly "--worker" runs the worker role with `services`,
// appending the description of a failure to worker_error.log in the data folder; exactly "--help"
// prints a short usage on standard output and gives 0; any other argument list gives 2 and does
// nothing else.
int program_main(const std::vector<std::string>& arguments, const WorkerServices& services,
                 const std::function<void()>& run_gui);

}  // namespace app
