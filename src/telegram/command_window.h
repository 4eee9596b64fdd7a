#pragma once
// What the owner's commands and the alert notices may see and change of the main window: its
// language, run state and wishes, the worker, the catch statistics, its texts and the bot. The
// window implements it; tests use a small fake.
#include <string>
#include <string_view>

#include "core/json_fwd.h"

namespace telegram {

class BotClient;

class CommandWindow {
 public:
  // The interface language, "uk" or "ru".
  virtual std::string language() const = 0;
  // True once the window has begun to close.
  virtual bool is_closing() const = 0;
  // "idle", "checking", "downloading" or "installing".
  virtual std::string update_stage() const = 0;
  // "ready", "waiting", "active", "paused" or "stopping".
  virtual std::string run_state() const = 0;
  virtual void set_run_state(const std::string& state) = 0;
  // The user's wish to fish.
  virtual void set_want_running(bool wanted) = 0;

  virtual bool worker_running() const = 0;
  // Asks a running worker to stop; nothing when none runs.
  virtual void stop_worker(const std::string& source) = 0;

  // Catch counters of this session (false) or of all time (true).
  virtual core::Json counters(bool total) const = 0;
  // The trophies, heaviest first.
  virtual core::Json trophy_list() const = 0;
  // Counts fishing time or stops counting it.
  virtual void count_fishing_time(bool counting) = 0;

  // Starts a worker when fishing is wanted and nothing stands in the way.
  virtual void request_start() = 0;
  // The window's text of `key` in its language.
  virtual std::string word(std::string_view key) const = 0;
  // The item the user's rod profile names for a rod part, "" when none.
  virtual std::string item_name(const std::string& part) const = 0;
  // The user's bot, or null when the window has none.
  virtual BotClient* bot() const = 0;

 protected:
  ~CommandWindow() = default;
};

}  // namespace telegram
