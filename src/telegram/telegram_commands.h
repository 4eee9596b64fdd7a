#pragma once
// The window's side of the owner's bot: what the five commands do to the window and what the bot
// answers, and the text of every alert notice. Both speak Russian when the window's language is
// "ru" and Ukrainian otherwise. GUI thread only.
#include <functional>
#include <string_view>

#include "core/json.h"

namespace telegram {

class CommandWindow;

// Acts on one "telegram_command" event ({"generation", "command", "request_id"}) and answers it
// through the bot's `reply` with the event's generation. Dropped without an answer when the event
// is of another run, the bot is off or the window is closing, and for an unknown command.
// `game_foreground` is asked only when a "start" gets past the update and running checks.
void handle_command(CommandWindow& window, const core::Json& values, const std::function<bool()>& game_foreground);

// Builds the notice text of `kind` with its details (null when absent) and hands both to the bot.
void notify(CommandWindow& window, std::string_view kind, const core::Json& part = core::Json(),
            const core::Json& reason = core::Json());

}  // namespace telegram
