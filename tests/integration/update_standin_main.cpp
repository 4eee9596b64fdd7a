// A stand-in for the program in installer tests.
//   <program> old-gui <pending.json>: runs the real hand-over to the installer, logs the outcome, ends.
//   <program> + 8 arguments (as the hand-over starts an installer): a stub installer that logs its
//   arguments and acts as the file named by QF_STUB_MODE says: "exit2", "code3" (reports code 3),
//   "stale" (a status of another install first, then "waiting_for_exit") or "silent".
//   <program> (no arguments, as the installer starts it): logs its start and the ready variable, then
//   acts as the file named by QF_STANDIN_ROLE says: "signals" (the real ready signal, then stays up a
//   moment), "exits" (ends at once) or "silent" (stays up without a signal).
// Every line goes to the file named by QF_STANDIN_LOG.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/crypto.h"
#include "core/errors.h"
#include "core/pyjson.h"
#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "update/installer_handover.h"
#include "update/transport.h"

namespace {

// As root, gives up the right to ignore file permissions, so that a read-only folder refuses us too.
void drop_dac_override() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return;
  data[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
  ::syscall(SYS_capset, &header, data);
}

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
    drop_dac_override();
    try {
      update::launch_installer(core::loads(platform::read_file(argv[2])));
      log_line("launched");
    } catch (const core::CodedError& e) {
      log_line("failed " + e.code());
    } catch (const std::exception& e) {
      log_line(std::string("failed ") + e.what());
    }
    return 0;
  }
  if (argc == 9) {
    std::string line = "installer";
    for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
    log_line(line + " cwd=" + std::filesystem::current_path().string());
    const char* mode_file = std::getenv("QF_STUB_MODE");
    const std::string mode = mode_file ? platform::read_file(mode_file) : "exit2";
    const std::string status = argv[7], nonce = argv[8];
    auto report = [&](const std::string& stage, int code, const std::string& for_nonce) {
      platform::write_atomic(status, "{\"stage\":\"" + stage + "\",\"code\":" + std::to_string(code) +
                                         ",\"winerror\":0,\"nonce\":\"" + for_nonce + "\"}");
    };
    if (mode == "code3") {
      report("source_verification_failed", 3, nonce);
      return 3;
    }
    if (mode == "stale") {
      report("installed", 0, "0123");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      report("waiting_for_exit", 0, nonce);
      return 0;
    }
    if (mode == "silent") std::this_thread::sleep_for(std::chrono::seconds(60));
    return 2;
  }
  const std::string self = platform::file_sha256(platform::process_executable());
  log_line("started " + self + " ready=" + (ready.empty() ? "-" : "set") +
           " cwd=" + std::filesystem::current_path().string() +
           " inherited=" + (std::getenv("QUORVA_UPDATE_READY") ? "yes" : "no"));
  const char* role_file = std::getenv("QF_STANDIN_ROLE");
  const std::string role = role_file ? platform::read_file(role_file) : "exits";
  if (role == "signals") {
    update::signal_update_ready(ready);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  } else if (role == "silent") {
    std::this_thread::sleep_for(std::chrono::seconds(60));
  }
  return 0;
}
