#include "platform/process_wait.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>

#include "platform/platform_error.h"

namespace platform {

bool wait_for_process_end(int pid, double timeout_seconds) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) {
    if (errno == ESRCH || errno == EINVAL) return true;
    throw_os_error("process_wait", "pidfd_open", errno);
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration<double>(std::max(0.0, timeout_seconds));
  for (;;) {
    const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::ceil(std::max(0.0, left) * 1000.0)));
    if (ready > 0) {
      ::close(fd);
      return true;
    }
    if (ready < 0 && errno != EINTR) {
      const int error = errno;
      ::close(fd);
      throw_os_error("process_wait", "poll", error);
    }
    if (ready == 0 && Clock::now() >= deadline) {
      ::close(fd);
      return false;
    }
  }
}

}  // namespace platform
