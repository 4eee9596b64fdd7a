#pragma once
// The run's status line: each new text is shown once, with the time of day, on the console, in
// the engine log and to the GUI as the event "status". Engine thread only.
#include <string>

namespace core {
class Logger;
class RunChannel;
class WallClock;
}  // namespace core

namespace engine {

class Console;

class Status {
 public:
  // `channel` may be null: the status is then shown and logged but not sent.
  Status(Console& console, core::Logger& log, core::RunChannel* channel, const core::WallClock& wall);

  // Nothing when `text` equals the current text exactly. Otherwise stores it and, with every line
  // feed turned into " | ", writes "[HH:MM:SS] <message>" (local time) to the console, logs the
  // message at INFO and emits "status" {"text": message}.
  void update(const std::string& text);
  // Writes the closing line "ЛКМ отпущена. Скрипт остановлен."; the text stays as it is.
  void close();

  const std::string& text() const { return text_; }

 private:
  Console& console_;
  core::Logger& log_;
  core::RunChannel* channel_;
  const core::WallClock& wall_;
  std::string text_;
};

// "HH:MM:SS" of an epoch time in local time (24-hour clock).
std::string local_time_of_day(double epoch_seconds);

}  // namespace engine
