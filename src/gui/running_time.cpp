#include "gui/running_time.h"

#include <cmath>
#include <cstdio>

namespace gui {

std::string format_running_time(double seconds) {
  long long s = 0;
  if (std::isfinite(seconds) && seconds > 0) {
    s = seconds >= 9.0e18 ? 9000000000000000000LL : static_cast<long long>(seconds);
  }
  char text[40];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  return text;
}

}  // namespace gui
