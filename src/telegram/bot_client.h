#pragma once
// The window's view of the user's Telegram bot: its current settings, replacing them whole,
// closing it when the window closes, its connection as the Telegram page shows it, and the answers
// and notices the window sends the owner.
#include <optional>
#include <string>
#include <string_view>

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

  // The current polling run; a command event of another run is stale.
  virtual long long generation() const = 0;
  // The connection's status code ("off", "connecting", "connected", ...).
  virtual std::string status() const = 0;
  // The bot's user name without "@", empty until the service has named it.
  virtual std::string username() const = 0;
  // Queues an answer to the owner's chat (only for `generation` when given); false when the bot is
  // off, has no worker, the run is another or the queue is full.
  virtual bool reply(const std::string& text, std::optional<long long> generation = std::nullopt) = 0;
  // Queues a notice of `kind`; false when the bot drops it (kind switched off, a repeat, off).
  virtual bool notify(std::string_view kind, const std::string& text) = 0;
};

}  // namespace telegram
