#pragma once
// X11 test harness: a private Xvfb server per fixture, and child processes that are always reaped.
//
//   QF_REQUIRE_XVFB();                       // skips the test, or fails it when CI=true
//   test_support::XvfbDisplay xvfb(1920, 1080);
//   auto desktop = platform::make_desktop(xvfb.display());
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/display_options.h"
#include "platform/posix/unique_fd.h"

namespace test_support {

// A started program. The destructor terminates it (SIGTERM, then SIGKILL after a bounded wait)
// and reaps it, so no test leaves a process behind.
class ChildProcess {
 public:
  struct Options {
    std::vector<std::string> argv;                         // argv[0] is the program path
    std::vector<std::pair<std::string, std::string>> env;  // set or replaced in the child
    bool capture_stdout = false;                           // read it with read_line()
    bool quiet_stderr = false;                             // standard error to /dev/null
    std::optional<int> pass_fd;                            // made the child's descriptor 3
  };

  // Throws std::runtime_error when the program cannot be started.
  explicit ChildProcess(Options options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The next line of standard output without its "\n"; nullopt at the end of the output or when no
  // whole line arrives within the timeout.
  std::optional<std::string> read_line(double timeout_seconds);
  // The exit status once the child has ended within the timeout (a signal gives 128 + signal).
  std::optional<int> wait_exit(double timeout_seconds);
  // Terminates and reaps the child (idempotent).
  void stop();

 private:
  pid_t pid_ = -1;
  platform::posix::UniqueFd stdout_fd_;
  std::string buffer_;
  std::optional<int> exit_status_;
};

// A private Xvfb server: its own display number (chosen by the server from the free ones through
// -displayfd, so parallel tests never collide), -nolisten tcp, -noreset, one screen of width x
// height at depth 24. The constructor returns once the display accepts connections (bounded wait) and throws
// std::runtime_error otherwise; the destructor ends the server and reaps it.
class XvfbDisplay {
 public:
  XvfbDisplay(int width = 1920, int height = 1080);
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  const std::string& name() const { return name_; }  // ":N"
  // The options that make the desktop backends use this display.
  platform::DisplayOptions display() const { return {name_}; }
  int width() const { return width_; }
  int height() const { return height_; }
  pid_t pid() const { return server_->pid(); }

  // Path of the Xvfb program found through $PATH, empty when there is none.
  static std::string program();
  // True when a missing Xvfb must fail the test (CI=true) instead of skipping it.
  static bool required();

 private:
  int width_;
  int height_;
  std::string name_;
  std::optional<ChildProcess> server_;
};

// Polls `condition` every `step_seconds` until it holds (true) or `timeout_seconds` pass (false).
bool wait_until(const std::function<bool()>& condition, double timeout_seconds, double step_seconds = 0.002);

}  // namespace test_support

// Skips the calling test when Xvfb is missing; fails it instead when CI=true.
#define QF_REQUIRE_XVFB()                                                                         \
  do {                                                                                            \
    if (::test_support::XvfbDisplay::program().empty()) {                                         \
      if (::test_support::XvfbDisplay::required()) FAIL() << "Xvfb is not on the PATH (CI=true)"; \
      GTEST_SKIP() << "Xvfb is not on the PATH";                                                  \
    }                                                                                             \
  } while (0)
