#include "xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "support/x_display.h"

extern char** environ;

namespace test_support {
namespace {

using platform::posix::UniqueFd;
using Steady = std::chrono::steady_clock;

// Both ends of a close-on-exec pipe.
struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;
};

Pipe make_pipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

double seconds_since(Steady::time_point start) { return std::chrono::duration<double>(Steady::now() - start).count(); }

std::vector<std::string> child_environment(const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::map<std::string, std::string> values;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const auto eq = text.find('=');
    if (eq != std::string::npos) values[text.substr(0, eq)] = text.substr(eq + 1);
  }
  for (const auto& [key, value] : overrides) values[key] = value;
  std::vector<std::string> result;
  for (const auto& [key, value] : values) result.push_back(key + "=" + value);
  return result;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& t : texts) result.push_back(t.data());
  result.push_back(nullptr);
  return result;
}

// Waits for input on `fd` until `deadline_seconds` after `start`; false on time-out.
bool wait_readable(int fd, Steady::time_point start, double timeout_seconds) {
  const double left = timeout_seconds - seconds_since(start);
  if (left <= 0) return false;
  pollfd p{fd, POLLIN, 0};
  const int ms = static_cast<int>(left * 1000.0) + 1;
  int n;
  do {
    n = poll(&p, 1, ms);
  } while (n < 0 && errno == EINTR);
  return n > 0;
}

}  // namespace

ChildProcess::ChildProcess(Options options) {
  if (options.argv.empty()) throw std::runtime_error("ChildProcess: no program");
  Pipe out;
  if (options.capture_stdout) out = make_pipe();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.capture_stdout) posix_spawn_file_actions_adddup2(&actions, out.write_end.get(), STDOUT_FILENO);
  if (options.quiet_stderr) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // dup2 onto itself would keep close-on-exec, so descriptor 3 first moves out of the way.
  UniqueFd moved;
  int passed = options.pass_fd.value_or(-1);
  if (passed == 3) {
    moved.reset(fcntl(3, F_DUPFD_CLOEXEC, 10));
    passed = moved.get();
  }
  if (options.pass_fd) posix_spawn_file_actions_adddup2(&actions, passed, 3);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

  std::vector<std::string> args = options.argv;
  std::vector<std::string> env = child_environment(options.env);
  auto argv = pointers(args);
  auto envp = pointers(env);
  const int rc = posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    pid_ = -1;
    throw std::runtime_error("ChildProcess: cannot start " + args[0] + ": " + std::strerror(rc));
  }
  stdout_fd_ = std::move(out.read_end);
}

ChildProcess::~ChildProcess() { stop(); }

std::optional<std::string> ChildProcess::read_line(double timeout_seconds) {
  if (!stdout_fd_) return std::nullopt;
  const auto start = Steady::now();
  for (;;) {
    const auto newline = buffer_.find('\n');
    if (newline != std::string::npos) {
      std::string line = buffer_.substr(0, newline);
      buffer_.erase(0, newline + 1);
      return line;
    }
    if (!wait_readable(stdout_fd_.get(), start, timeout_seconds)) return std::nullopt;
    char chunk[4096];
    const ssize_t n = read(stdout_fd_.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

std::optional<int> ChildProcess::wait_exit(double timeout_seconds) {
  if (exit_status_ || pid_ < 0) return exit_status_;
  const auto start = Steady::now();
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exit_status_;
    }
    if (r < 0 && errno != EINTR) return std::nullopt;
    if (seconds_since(start) >= timeout_seconds) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void ChildProcess::stop() {
  if (pid_ < 0 || exit_status_) return;
  kill(pid_, SIGTERM);
  if (wait_exit(5.0)) return;
  kill(pid_, SIGKILL);
  wait_exit(60.0);
}

XvfbDisplay::XvfbDisplay(int width, int height) : width_(width), height_(height) {
  const std::string path = program();
  if (path.empty()) throw std::runtime_error("Xvfb is not installed");
  Pipe display_number = make_pipe();
  ChildProcess::Options options;
  // -noreset: the server would otherwise reset whenever its last client leaves (our readiness
  // probe, or a test that drops its connections), refusing connections meanwhile.
  options.argv = {path,        "-displayfd", "3",
                  "-nolisten", "tcp",        "-noreset",
                  "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24"};
  options.quiet_stderr = true;
  options.pass_fd = display_number.write_end.get();
  server_.emplace(std::move(options));
  display_number.write_end.reset();

  // The server writes its display number once it listens.
  const auto start = Steady::now();
  std::string number;
  while (number.find('\n') == std::string::npos && wait_readable(display_number.read_end.get(), start, 20.0)) {
    char chunk[32];
    const ssize_t n = read(display_number.read_end.get(), chunk, sizeof chunk);
    if (n <= 0) break;
    number.append(chunk, static_cast<std::size_t>(n));
  }
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  if (number.empty()) throw std::runtime_error("Xvfb did not report a display number");
  name_ = ":" + number;

  const bool accepts =
      wait_until([&] { return platform::x11::UniqueDisplay(XOpenDisplay(name_.c_str())) != nullptr; }, 20.0, 0.01);
  if (!accepts) throw std::runtime_error("Xvfb at " + name_ + " does not accept connections");
}

XvfbDisplay::~XvfbDisplay() = default;

std::string XvfbDisplay::program() {
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "";
  while (!folders.empty()) {
    const auto colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    folders.remove_prefix(colon == std::string_view::npos ? folders.size() : colon + 1);
    if (folder.empty()) continue;
    const std::string candidate = std::string(folder) + "/Xvfb";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

bool XvfbDisplay::required() {
  const char* ci = std::getenv("CI");
  return ci && std::strcmp(ci, "true") == 0;
}

bool wait_until(const std::function<bool()>& condition, double timeout_seconds, double step_seconds) {
  const auto start = Steady::now();
  for (;;) {
    if (condition()) return true;
    if (seconds_since(start) >= timeout_seconds) return false;
    std::this_thread::sleep_for(std::chrono::duration<double>(step_seconds));
  }
}

}  // namespace test_support
