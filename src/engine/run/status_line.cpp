#include "engine/run/status_line.h"

#include <time.h>

#include <cmath>
#include <cstdio>

#include "core/clock.h"
#include "core/json.h"
#include "core/log.h"
#include "core/run_channel.h"
#include "engine/run/console.h"

namespace engine {
namespace {

constexpr const char* kCloseLine = "ЛКМ отпущена. Скрипт остановлен.";

std::string joined_lines(const std::string& text) {
  std::string message;
  message.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') message += " | ";
    else message += c;
  }
  return message;
}

}  // namespace

std::string local_time_of_day(double epoch_seconds) {
  const time_t seconds = static_cast<time_t>(std::floor(epoch_seconds));
  struct tm local {};
  localtime_r(&seconds, &local);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

Status::Status(Console& console, core::Logger& log, core::RunChannel* channel, const core::WallClock& wall)
    : console_(console), log_(log), channel_(channel), wall_(wall) {}

void Status::update(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  const std::string message = joined_lines(text);
  console_.line("[" + local_time_of_day(wall_.epoch_seconds()) + "] " + message);
  log_.info(message);
  if (channel_ != nullptr) channel_->emit("status", core::Json{{"text", message}});
}

void Status::close() { console_.line(kCloseLine); }

}  // namespace engine
