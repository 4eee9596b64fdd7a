// A stand-in for the program in installer tests.
//   <program> old-gui <pending.json>: runs the real hand-over to the installer, logs the outcome, ends.
//   <program> (no arguments, as the installer starts it): logs its start and the ready variable, then
//   acts as the file named by QF_STANDIN_ROLE says: "signals" (the real ready signal, then stays up a
//   moment), "exits" (ends at once) or "silent" (stays up without a signal).
// Every line goes to the file named by QF_STANDIN_LOG.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/crypto.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/pyjson.h"
#include "platform/child_process.h"
#include "platform/paths.h"
#include "update/installer_handover.h"
#include "update/transport.h"

namespace {

void log_line(const std::string& line) {
  const char* path = std::getenv("QF_STANDIN_LOG");
  if (!path) return;
  std::ofstream out(path, std::ios::app);
  out << line << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string ready = platform::take_environment_variable("QUORVA_UPDATE_READY");
  if (argc == 3 && std::string(argv[1]) == "old-gui") {
    try {
      update::launch_installer(core::loads(core::read_file(argv[2])));
      log_line("launched");
    } catch (const core::CodedError& e) {
      log_line("failed " + e.code());
    } catch (const std::exception& e) {
      log_line(std::string("failed ") + e.what());
    }
    return 0;
  }
  const std::string self = update::sha_file(platform::process_executable());
  log_line("started " + self + " ready=" + (ready.empty() ? "-" : "set") +
           " cwd=" + std::filesystem::current_path().string() +
           " inherited=" + (std::getenv("QUORVA_UPDATE_READY") ? "yes" : "no"));
  const char* role_file = std::getenv("QF_STANDIN_ROLE");
  const std::string role = role_file ? core::read_file(role_file) : "exits";
  if (role == "signals") {
    update::signal_update_ready(ready);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  } else if (role == "silent") {
    std::this_thread::sleep_for(std::chrono::seconds(60));
  }
  return 0;
}
