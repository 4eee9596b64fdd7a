#pragma once
// Keeps bot tokens out of the logs.
#include <string>
#include <string_view>

#include "core/log.h"

namespace telegram {

inline constexpr std::string_view kRedactedToken = "<bot-token>";

// `text` with every token-shaped run (5 or more ASCII digits, ":", 25 or more of [A-Za-z0-9_-],
// each run taken whole) replaced by "<bot-token>".
std::string redact_bot_token_text(std::string_view text);

// A log filter that redacts the format, the text arguments and the trace of a record; it never
// drops one.
bool redact_bot_tokens(core::LogRecord& record);

}  // namespace telegram
