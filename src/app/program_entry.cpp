#include "app/program_entry.h"

#include <cstdio>
#include <exception>

#include "app/profile_store.h"
#include "core/errors.h"
#include "core/files.h"
#include "platform/files.h"
#include "platform/loopback_socket.h"

namespace app {
namespace {

constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

// Appends one block to worker_error.log: the line naming the error, then the worker's call stack
// where the error ended it (a C++ exception carries no trace of where it was raised; the engine
// logs its own failures with their trace). A failure to write the block changes nothing: the
// worker ends with status 1 either way.
void record_worker_error(const std::exception_ptr& error) {
  try {
    std::string block = core::describe(error) + "\n";
    const std::string trace = core::stack_trace();
    if (!trace.empty()) {
      block += "Worker stack where the error ended it:\n" + trace + (trace.back() == '\n' ? "" : "\n");
    }
    platform::append_file(folder() / "worker_error.log", core::to_crlf(block));
  } catch (...) {}
}

constexpr char kUsage[] =
    "Usage: QUORVA_FISH\n"
    "Opens the QUORVA FISH window on the X display. One window runs per user: starting the program\n"
    "again brings that window to the front. The window starts its worker itself (the worker role is\n"
    "internal and not meant to be started by hand).\n";

void report_gui_failure(const std::string& text) {
  std::fprintf(stderr, "QUORVA_FISH: %s\n", text.c_str());
  std::fflush(stderr);
}

}  // namespace

int program_main(const std::vector<std::string>& arguments, const WorkerServices& services,
                 const std::function<void()>& run_gui) {
  platform::ignore_sigpipe();
  const std::string program_path = arguments.empty() ? std::string() : arguments.front();
  if (arguments.size() == 2 && arguments[1] == "--worker") {
    try {
      return worker(services, program_path);
    } catch (...) {
      record_worker_error(std::current_exception());
      return kFailed;
    }
  }
  if (arguments.size() == 2 && arguments[1] == "--help") {
    std::fputs(kUsage, stdout);
    std::fflush(stdout);
    return 0;
  }
  if (arguments.size() > 1) return kBadArguments;
  if (!run_gui) {
    report_gui_failure("the main window is not part of this build");
    return kFailed;
  }
  try {
    run_gui();
  } catch (...) {
    report_gui_failure(core::describe(std::current_exception()));
    return kFailed;
  }
  return 0;
}

}  // namespace app
