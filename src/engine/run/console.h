#pragma once
// The engine's console: short notices, one line each, written whole and flushed at once. In the
// worker the standard output and error are gui_worker.log, so lines end with CR LF.
#include <cstdio>
#include <string_view>

namespace engine {

class Console {
 public:
  virtual ~Console() = default;
  // Writes `text` as one line (a line feed inside it becomes CR LF too) and flushes.
  virtual void line(std::string_view text) = 0;
};

// A console on a C stream (stdout or stderr), so its lines keep their order with the other
// writers of that stream.
class StreamConsole final : public Console {
 public:
  explicit StreamConsole(std::FILE* stream) : stream_(stream) {}
  void line(std::string_view text) override;

 private:
  std::FILE* stream_;
};

}  // namespace engine
