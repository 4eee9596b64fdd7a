#pragma once
// Text as files store it. Reading and writing files is the platform's (platform/files.h).
#include <string>
#include <string_view>

namespace core {

// Text with every LF (and lone CR) turned into CR LF; existing CR LF pairs stay as they are.
std::string to_crlf(std::string_view text);

}  // namespace core
