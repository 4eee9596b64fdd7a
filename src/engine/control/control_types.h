#pragma once
// The engine phases a detection can show and the input decisions of the phase controller, with
// the exact texts that logs, events and diagnostics carry.
#include <optional>
#include <string_view>

namespace engine {

enum class Phase { unknown, cast, cast_power, hook, reel };

// The decision of one frame. "hook_plan" (click at the planned time `hook_at`) is part of the
// vocabulary the engine acts on; the peak hook timer in use never asks for it.
enum class Action { release, hold, hook_plan, hook_click, cast_click };

std::string_view phase_text(Phase phase);
std::string_view action_text(Action action);

// A detection's phase text as a phase; any other text counts as "unknown".
Phase phase_from_text(std::string_view text);
// "release", "hold", "hook_plan", "hook_click" or "cast_click"; nothing for any other text.
std::optional<Action> action_from_text(std::string_view text);

}  // namespace engine
