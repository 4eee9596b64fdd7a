#pragma once
// Which display the desktop backends (desktop, input, key state, screen capture) talk to.
#include <string>

namespace platform {

struct DisplayOptions {
  // Linux (X11): an X display name such as ":99"; empty means the session's display ($DISPLAY).
  std::string name;
};

}  // namespace platform
