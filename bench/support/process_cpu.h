#pragma once
// The CPU time (user and system) this process has used so far, for benchmarks that count what
// an idle stretch costs; other processes' load does not count.
#include <sys/resource.h>

namespace bench {

inline double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace bench
