#pragma once
// The window's view of the user's Telegram bot: its current settings, replacing them whole, and
// closing it when the window closes.
#include "core/json_fwd.h"

namespace telegram {

class BotClient {
 public:
  virtual ~BotClient() = default;
  // The current Telegram settings map.
  virtual core::Json config() const = 0;
  // Checks, stores and applies a whole settings map; throws TelegramError ("token_format",
  // "id_format") or the storage failure, leaving everything as it was.
  virtual void configure(const core::Json& settings) = 0;
  // Stops the bot.
  virtual void close() = 0;
};

}  // namespace telegram
