#pragma once
// The engine phases in which the chores that press keys or buttons keep their hands off the game.
#include <string_view>

namespace tasks {

inline bool is_busy_phase(std::string_view phase) {
  return phase == "hook" || phase == "reel" || phase == "cast_power";
}

}  // namespace tasks
