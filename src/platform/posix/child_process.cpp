#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "platform/paths.h"
#include "platform/platform_error.h"
#include "platform/posix/unique_fd.h"

extern char** environ;

namespace platform {
namespace {

constexpr const char* kSpawnCode = "spawn";

// Direct system calls: the C library's declarations of these are not usable from C++ everywhere.
int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int signal_pidfd(int pidfd, int signal) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

// posix_spawn's file actions and attributes, destroyed on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

void check(int result, const char* what) {
  if (result != 0) throw_os_error(kSpawnCode, what, result);
}

// This process's environment with `overrides` put in place of variables of the same name.
std::vector<std::string> child_environment(const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& item : overrides) replaced = replaced || item.first == name;
    if (!replaced) entries.emplace_back(text);
  }
  for (const auto& [name, value] : overrides) entries.push_back(name + "=" + value);
  return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Exit status of a waitid result; see Process::wait.
int exit_status_of(const siginfo_t& info, bool terminated_by_owner) {
  if (info.si_code == CLD_EXITED) return info.si_status;
  if (terminated_by_owner && info.si_status == SIGKILL) return Process::kTerminatedStatus;
  return 128 + info.si_status;
}

}  // namespace

std::unique_ptr<Process> Process::spawn(const SpawnRequest& request) {
  SpawnSetup setup;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    check(
        posix_spawn_file_actions_addopen(&setup.actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0),
        "cannot prepare the standard handles");
  }
  check(posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1),
        "cannot prepare the descriptor clean-up");
  if (request.new_session) {
    check(posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSID), "cannot prepare a new session");
  }
  if (!request.working_folder.empty()) {
    check(posix_spawn_file_actions_addchdir_np(&setup.actions, request.working_folder.c_str()),
          "cannot prepare the working folder");
  }

  std::vector<std::string> argument_texts{request.program.string()};
  argument_texts.insert(argument_texts.end(), request.arguments.begin(), request.arguments.end());
  std::vector<std::string> environment_texts = child_environment(request.environment);
  std::vector<char*> argv = pointers_to(argument_texts);
  std::vector<char*> envp = pointers_to(environment_texts);

  pid_t pid = -1;
  check(posix_spawn(&pid, request.program.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data()),
        ("cannot start " + request.program.string()).c_str());

  // The child is not reaped before this owner does it, so its number cannot have been reused yet.
  UniqueHandle pidfd(open_pidfd(pid));
  if (!pidfd) {
    const int error = errno;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    throw_os_error(kSpawnCode, "cannot watch the started process", error);
  }
  if (request.above_normal_priority) {
    errno = 0;
    const int own = ::getpriority(PRIO_PROCESS, 0);
    if (errno == 0) ::setpriority(PRIO_PROCESS, static_cast<id_t>(pid), own - 1);  // refused without the right
  }
  return std::unique_ptr<Process>(new Process(pid, std::move(pidfd)));
}

Process::~Process() {
  {
    std::lock_guard guard(lock_);
    reap_if_ended();
  }
}

bool Process::reap_if_ended() {
  if (status_) return true;
  siginfo_t info{};
  if (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(process_.get()), &info, WEXITED | WNOHANG) < 0) {
    // Reaped behind our back (SIGCHLD ignored by someone): it has ended, its status is lost.
    if (errno == ECHILD) status_ = terminated_ ? kTerminatedStatus : 128 + SIGKILL;
    return status_.has_value();
  }
  if (info.si_pid == 0) return false;  // still running
  status_ = exit_status_of(info, terminated_);
  return true;
}

bool Process::running() { return !wait(0.0).has_value(); }

std::optional<int> Process::wait(double timeout_seconds) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    {
      std::lock_guard guard(lock_);
      if (reap_if_ended()) return status_;
    }
    int wait_ms = -1;
    if (timeout_seconds >= 0) {
      const double left = timeout_seconds * 1000.0 -
                          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (left <= 0) return std::nullopt;
      wait_ms = static_cast<int>(std::min<double>(std::ceil(left), std::numeric_limits<int>::max()));
    }
    pollfd entry{process_.get(), POLLIN, 0};
    if (::poll(&entry, 1, wait_ms) < 0 && errno != EINTR) {
      throw_os_error("process_wait", "waiting for a process failed", errno);
    }
  }
}

void Process::terminate() {
  std::lock_guard guard(lock_);
  if (reap_if_ended()) return;
  terminated_ = true;
  signal_pidfd(process_.get(), SIGKILL);
}

int current_process_id() { return static_cast<int>(::getpid()); }

int parent_process_id() { return static_cast<int>(::getppid()); }

std::string take_environment_variable(const char* name) {
  const char* value = std::getenv(name);
  std::string text = value != nullptr ? value : "";
  ::unsetenv(name);
  return text;
}

bool parent_runs_same_program() {
  const std::filesystem::path parent = "/proc/" + std::to_string(::getppid()) + "/exe";
  return same_file(parent, "/proc/self/exe");
}

void redirect_standard_output(const std::filesystem::path& path) {
  posix::UniqueFd file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (!file) throw_os_error("redirect_output", "cannot open " + path.string(), errno);
  std::fflush(stdout);
  std::fflush(stderr);
  if (::dup2(file.get(), STDOUT_FILENO) < 0 || ::dup2(file.get(), STDERR_FILENO) < 0) {
    throw_os_error("redirect_output", "cannot redirect the standard output", errno);
  }
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
}

}  // namespace platform
