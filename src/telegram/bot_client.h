#pragma once
// The window's view of the user's Telegram bot: its current settings, replacing them whole, and
// closing it when the window closes.
#include "core/json_fwd.h"

namespace telegram {

class BotClient {
 public:
  virtual ~BotClient() = default;
  // The settings map in force ("token", "owner_id", "enabled", "language", "alerts").
  virtual core::Json config() const = 0;
  // Replaces the settings whole; a refused map throws and leaves the bot as it was.
  virtual void configure(const core::Json& settings) = 0;
  virtual void close() = 0;
};

}  // namespace telegram
