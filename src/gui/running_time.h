#pragma once
// Running time as the window shows it.
#include <string>

namespace gui {

// "hours:minutes:seconds" of whole seconds, each part at least two digits and the hours uncapped:
// 0 -> "00:00:00", 3725 -> "01:02:05", 360000 -> "100:00:00". Fractions are cut off; a negative or
// non-finite time reads as 0.
std::string format_running_time(double seconds);

}  // namespace gui
