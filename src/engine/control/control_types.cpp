#include "engine/control/control_types.h"

#include <array>

namespace engine {
namespace {

constexpr std::array<std::string_view, 5> kPhaseTexts{"unknown", "cast", "cast_power", "hook", "reel"};
constexpr std::array<std::string_view, 5> kActionTexts{"release", "hold", "hook_plan", "hook_click", "cast_click"};

}  // namespace

std::string_view phase_text(Phase phase) { return kPhaseTexts[static_cast<std::size_t>(phase)]; }

std::string_view action_text(Action action) { return kActionTexts[static_cast<std::size_t>(action)]; }

Phase phase_from_text(std::string_view text) {
  for (std::size_t i = 0; i < kPhaseTexts.size(); ++i) {
    if (kPhaseTexts[i] == text) return static_cast<Phase>(i);
  }
  return Phase::unknown;
}

std::optional<Action> action_from_text(std::string_view text) {
  for (std::size_t i = 0; i < kActionTexts.size(); ++i) {
    if (kActionTexts[i] == text) return static_cast<Action>(i);
  }
  return std::nullopt;
}

}  // namespace engine
