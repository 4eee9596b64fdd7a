#include "platform/system_tuning.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

constexpr int kNiceStep = 5;

}  // namespace

void make_dpi_aware() {}

bool raise_priorities() {
  // On Linux the nice value belongs to the thread, addressed by its thread id.
  const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  const int current = ::getpriority(PRIO_PROCESS, thread);
  if (current == -1 && errno != 0) return true;
  (void)::setpriority(PRIO_PROCESS, thread, current - kNiceStep);  // refused without the right: ignored
  return true;
}

bool begin_timer_resolution() { return true; }

void end_timer_resolution() {}

}  // namespace platform
