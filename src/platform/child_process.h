#pragma once
// Child processes and the few facts a process needs about itself and its parent.
//
// Linux: children are started with posix_spawn; standard input, output and error are the null
// device and every other descriptor is closed in the child. The owner object holds a pidfd, so
// waiting (poll with a time-out) and terminating (SIGKILL through the pidfd) can never reach
// another process that reused the number; once the child has been reaped it is never signalled.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/native_handle.h"

namespace platform {

struct SpawnRequest {
  std::filesystem::path program;       // absolute path of the program file
  std::vector<std::string> arguments;  // after argv[0], which is `program` itself
  // Added to this process's environment, replacing variables of the same name.
  std::vector<std::pair<std::string, std::string>> environment;
  std::filesystem::path working_folder;  // empty: this process's working folder
  // Ask for a scheduling priority above normal (best effort: without the right nothing changes).
  bool above_normal_priority = false;
  // Start the child in a session of its own, so that it outlives this process's session and
  // process group (a hand-over to a program that must survive its starter).
  bool new_session = false;
};

class Process {
 public:
  // Exit status of a child that this owner terminated.
  static constexpr int kTerminatedStatus = 1;

  // Starts the child; throws PlatformError (code "spawn") when it cannot be created.
  static std::unique_ptr<Process> spawn(const SpawnRequest& request);

  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();  // reaps a child that has already ended; never signals one

  int pid() const noexcept { return pid_; }

  // True until the child has ended.
  bool running();

  // Waits at most `timeout_seconds` (negative: without limit) for the child to end and gives its
  // exit status, or std::nullopt when it still runs. The first call that sees the end reaps the
  // child; later calls give the same status. Exit status: the child's own exit code; 1 when it
  // ended through terminate(); 128 + signal number when another signal ended it.
  // Several threads may wait at the same time.
  std::optional<int> wait(double timeout_seconds);

  // Ends the child at once (SIGKILL) unless it has already been reaped. Safe from any thread.
  void terminate();

 private:
  Process(int pid, UniqueHandle process) noexcept : pid_(pid), process_(std::move(process)) {}
  bool reap_if_ended();  // called with lock_ held

  const int pid_;
  const UniqueHandle process_;  // the child's process handle (Linux: a pidfd)
  std::mutex lock_;
  bool terminated_ = false;
  std::optional<int> status_;
};

// This process's id and its parent's id.
int current_process_id();
int parent_process_id();

// Reads an environment variable and removes it from this process's environment in the same step;
// a variable that is not set reads as the empty text. Call only before other threads exist.
std::string take_environment_variable(const char* name);

// Whether the parent process runs the same program file as this process. Linux: the files behind
// /proc/<parent>/exe and /proc/self/exe are the same (device and inode); false when the parent's
// file cannot be examined.
bool parent_runs_same_program();

// Makes the process's standard output and standard error append to `path` (created when missing,
// mode 0600 | umask). Standard output is then line-buffered, standard error unbuffered. Throws
// PlatformError when the file cannot be opened.
void redirect_standard_output(const std::filesystem::path& path);

}  // namespace platform
