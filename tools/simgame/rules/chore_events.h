#pragma once
// How the game's rules and chores report what happened: (event name, fields) for the game's log.
#include <functional>
#include <string>

#include "core/json_fwd.h"

namespace simgame {

using GameEvents = std::function<void(const std::string& name, const core::Json& fields)>;

}  // namespace simgame
