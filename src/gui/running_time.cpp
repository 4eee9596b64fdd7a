#include "gui/running_time.h"

#include <algorithm>
#include <cmath>

namespace gui {

namespace {

std::string two_digits(long long value) {
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

}  // namespace

std::string format_running_time(double seconds) {
  // Far beyond any real running time; keeps the conversion below defined.
  constexpr double kLongest = 1e15;
  const long long whole =
      std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(std::min(seconds, kLongest)) : 0;
  return two_digits(whole / 3600) + ":" + two_digits(whole / 60 % 60) + ":" + two_digits(whole % 60);
}

}  // namespace gui
