#pragma once
// Command line of the simulated game window.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace simgame {

struct SimOptions {
  std::string display;                      // empty: $DISPLAY
  int x = 0;
  int y = 0;
  int width = 1280;
  int height = 720;
  std::string image;                        // PNG painted over the client area, scaled to it
  std::array<int, 3> color = {32, 64, 96};  // R, G, B of the plain fill when no image is given
  std::string log;                          // event log file; empty: standard output
  std::string title = "ng_sim_gameprocess";
  bool focus = false;                       // take the input focus once shown
};

// Parses "--name value" pairs and the flag "--focus"; nullopt with `error` set when refused.
std::optional<SimOptions> parse_options(const std::vector<std::string>& args, std::string& error);

extern const char* const kUsage;

}  // namespace simgame
