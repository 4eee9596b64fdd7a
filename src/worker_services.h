#pragma once
// The worker's composition root: fills app::WorkerServices with the worker's own parts — the
// sealed report writers, the side-task host and the fishing engine with its frame work. The
// program and the end-to-end drivers both take their worker from here, so tests run the
// program's own worker.
#include "app/worker_startup.h"
#include "engine/run/side_tasks.h"

namespace program {

// What a test may put in place of the program's own parts; an empty member keeps the program's.
struct WorkerParts {
  // Builds the side-task host of each run; empty: the program's own host with the real chores.
  engine::SideTasksFactory side_tasks;
};

// The worker's services. What they build for a run — the writers, the side-task host and the
// engine's single-instance mutex once held — belongs to them and lives as long as the returned
// value (in the program: until the process ends), except the side-task host, which their
// end_side_tasks step stops and destroys.
app::WorkerServices worker_services(WorkerParts parts = {});

}  // namespace program
