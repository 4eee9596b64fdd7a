#pragma once
// The running time as the statistics page and the tick show it.
#include <string>

namespace gui {

// Hours, minutes and seconds of `seconds` (whole seconds; a fraction is cut, a negative value reads
// 0) joined by ":", each at least two digits, hours uncapped: 3725 -> "01:02:05",
// 360000 -> "100:00:00".
std::string format_running_time(double seconds);

}  // namespace gui
