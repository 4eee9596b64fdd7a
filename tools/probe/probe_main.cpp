// qf-probe: runs one detector on PNG frames and prints one JSON line per frame.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "probe/probe.h"

int main(int argc, char** argv) {
  const std::map<std::string, probe::Command> commands{
      {"choice", probe::choice_command},
      {"hud", probe::hud_command},
      {"line", probe::line_command},
      {"wave", probe::wave_command},
      {"aim", probe::aim_command},
      {"cast-ready", probe::cast_ready_command},
      {"rings", probe::rings_command},
      {"reel", probe::reel_command},
      {"find", probe::find_command},
      {"scene", probe::scene_command},
      {"needs", probe::needs_command},
      {"offer", probe::offer_command},
      {"trap", probe::trap_command},
      {"ocr", probe::ocr_command},
      {"catch", probe::catch_command},
      {"ocr-check", probe::ocr_check_command},
      {"ocr", probe::ocr_command},
      {"catch", probe::catch_command},
      {"ocr-check", probe::ocr_check_command},
      {"loss", probe::loss_command},
      {"rod", probe::rod_command},
      {"inventory", probe::inventory_command},
  };
  if (argc < 2 || commands.find(argv[1]) == commands.end()) {
    std::fprintf(stderr, "usage: qf-probe <detector> [options] <png...>\ndetectors:");
    for (const auto& [name, command] : commands) std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  try {
    return commands.at(argv[1])(std::vector<std::string>(argv + 2, argv + argc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qf-probe: %s\n", e.what());
    return 1;
  }
}
