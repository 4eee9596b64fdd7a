// ng_sim_gameprocess: a window that stands in for the game client in X11 tests. It paints a
// picture or a colour, can take the input focus, and logs every input event it receives as one
// JSON line (see event_log.h). With --play it plays the fishing game (play/play_window.h); with
// --render it writes one state's picture to a file and needs no display.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "event_log.h"
#include "play/play_window.h"
#include "play/render_still.h"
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
    if (options->render) return simgame::render_still(*options);
    simgame::EventLog log(options->log);
    if (options->play) {
      simgame::PlayWindow window(*options);
      window.run(log);
    } else {
      simgame::SimWindow window(*options);
      window.run(log);
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ng_sim_gameprocess: %s\n", e.what());
    return 1;
  }
}
