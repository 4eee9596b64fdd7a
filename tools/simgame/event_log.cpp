#include "event_log.h"

#include <stdexcept>

#include "core/clock.h"
#include "core/json.h"
#include "core/pyjson.h"

namespace simgame {

EventLog::EventLog(const std::string& path)
    : file_(path.empty() ? stdout : std::fopen(path.c_str(), "ae")), owned_(!path.empty()) {
  if (!file_) throw std::runtime_error("cannot open the event log " + path);
}

EventLog::~EventLog() {
  if (owned_) std::fclose(file_);
}

void EventLog::write(const std::string& name, const core::Json& fields) {
  core::Json line = core::Json::object();
  line["event"] = name;
  line["time"] = core::SteadyClock::instance().now();
  for (const auto& [key, value] : fields.items()) line[key] = value;
  const std::string text = core::dumps(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), file_);
  std::fflush(file_);
}

}  // namespace simgame
