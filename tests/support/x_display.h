#pragma once
// A test's own connection to an X server, closed when its owner ends.
#include <stdexcept>
#include <string>

#include "platform/x11/x_resource.h"

namespace test_support {

// Throws std::runtime_error when no server answers at `name`.
inline platform::x11::UniqueDisplay open_display(const std::string& name) {
  platform::x11::UniqueDisplay display(XOpenDisplay(name.c_str()));
  if (!display) throw std::runtime_error("no X display " + name);
  return display;
}

}  // namespace test_support
