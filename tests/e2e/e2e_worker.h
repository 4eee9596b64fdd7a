#pragma once
// The worker role of the end-to-end programs. The worker session always starts its own program
// file, so each of them carries the whole worker: the real engine with its vision, timers,
// controllers, input, grabber and sealed reports. The side-task host is the test double of
// tests/support (every chore off) until the real host is built; the run is otherwise the
// product's.

namespace e2e {

// True when the arguments ask for the worker role ("--worker").
bool is_worker(int argc, char** argv);

// Runs the worker role and gives its exit status.
int worker_main(int argc, char** argv);

}  // namespace e2e
