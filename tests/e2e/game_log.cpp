#include "game_log.h"

#include <stdexcept>

#include "core/pyjson.h"

namespace e2e {

GameLog::GameLog(std::filesystem::path path) : path_(std::move(path)) {}

GameLog::~GameLog() {
  if (file_) std::fclose(file_);
}

std::size_t GameLog::poll() {
  if (!file_) {
    file_ = std::fopen(path_.c_str(), "re");
    if (!file_) return 0;  // the game has not written its first line yet
  }
  char chunk[8192];
  std::size_t n;
  const std::size_t before = events_.size();
  while ((n = std::fread(chunk, 1, sizeof chunk, file_)) > 0) partial_.append(chunk, n);
  std::clearerr(file_);  // the game keeps writing: later reads go on from here
  std::size_t start = 0;
  for (std::size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1) {
    core::Json event = core::loads(partial_.substr(start, end - start));
    if (event.value("event", "") == "cycle_end") {
      ++cycles_;
      if (event.value("outcome", "") == "caught") ++caught_;
    }
    events_.push_back(std::move(event));
  }
  partial_.erase(0, start);
  return events_.size() - before;
}

std::vector<core::Json> GameLog::named(const std::string& event) const {
  std::vector<core::Json> out;
  for (const core::Json& e : events_)
    if (e.value("event", "") == event) out.push_back(e);
  return out;
}

}  // namespace e2e
