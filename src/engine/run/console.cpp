#include "engine/run/console.h"

#include <string>

#include "core/files.h"

namespace engine {

void StreamConsole::line(std::string_view text) {
  const std::string bytes = core::to_crlf(text) + "\r\n";
  std::fwrite(bytes.data(), 1, bytes.size(), stream_);
  std::fflush(stream_);
}

}  // namespace engine
