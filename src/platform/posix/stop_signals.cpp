#include "platform/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>

#include "platform/platform_error.h"

namespace platform {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};
constexpr char kClosing = 0;  // written by the destructor; a signal writes its (non-zero) number

std::atomic<int> g_signal_pipe{-1};

extern "C" void on_signal(int number) {
  const int saved = errno;
  const int fd = g_signal_pipe.load();
  const char byte = static_cast<char>(number);
  if (fd >= 0) [[maybe_unused]]
    auto written = ::write(fd, &byte, 1);
  errno = saved;
}

void set_action(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(number, &action, nullptr);
}

// Waits for one byte on `fd` for at most `seconds` (negative: without limit); -1 when none came.
int read_byte(int fd, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int wait_ms = -1;
    if (seconds >= 0) {
      const double left =
          std::chrono::duration<double, std::milli>(deadline - std::chrono::steady_clock::now()).count();
      wait_ms = left <= 0 ? 0 : static_cast<int>(std::ceil(left));
    }
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, wait_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return -1;
    char byte = 0;
    const ssize_t got = ::read(fd, &byte, 1);
    if (got == 1) return static_cast<unsigned char>(byte);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return kClosing;
  }
}

}  // namespace

StopSignals::StopSignals(std::function<void()> on_stop, double hard_limit_seconds)
    : on_stop_(std::move(on_stop)), hard_limit_seconds_(hard_limit_seconds) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) < 0) throw_os_error("stop_signals", "cannot create a pipe", errno);
  read_end_.reset(ends[0]);
  write_end_.reset(ends[1]);
  g_signal_pipe.store(write_end_.get());
  for (int number : kSignals) set_action(number, on_signal);
  watcher_ = std::thread(&StopSignals::watch, this);
}

StopSignals::~StopSignals() {
  for (int number : kSignals) set_action(number, SIG_DFL);
  g_signal_pipe.store(-1);
  const char byte = kClosing;
  [[maybe_unused]] auto written = ::write(write_end_.get(), &byte, 1);
  watcher_.join();
}

void StopSignals::watch() {
  const int number = read_byte(read_end_.get(), -1.0);
  if (number <= kClosing) return;
  try {
    on_stop_();
  } catch (...) {
    // The hard limit below still ends the process.
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(hard_limit_seconds_);
  for (;;) {
    const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    const int next = read_byte(read_end_.get(), std::max(0.0, left));
    if (next == kClosing) return;  // ended in time
    if (next < 0) break;           // a further signal only waits on
  }
  // Still running after the limit: the signal's default action ends the process.
  set_action(number, SIG_DFL);
  ::raise(number);
}

}  // namespace platform
