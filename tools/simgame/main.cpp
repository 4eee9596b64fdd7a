// ng_sim_gameprocess: a window that stands in for the game client in X11 tests. It paints a
// picture or a colour, can take the input focus, and logs every input event it receives as one
// JSON line (see event_log.h).
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "event_log.h"
#include "sim_options.h"
#include "sim_window.h"

int main(int argc, char** argv) {
  std::string error;
  const auto options = simgame::parse_options(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "ng_sim_gameprocess: %s\n%s", error.c_str(), simgame::kUsage);
    return 2;
  }
  try {
    simgame::EventLog log(options->log);
    simgame::SimWindow window(*options);
    window.run(log);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ng_sim_gameprocess: %s\n", e.what());
    return 1;
  }
}
