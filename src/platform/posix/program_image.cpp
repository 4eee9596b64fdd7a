#include "platform/program_image.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool is_program_image(std::string_view leading_bytes) {
  return leading_bytes.substr(0, 4) ==
         "\x7f"
         "ELF";
}

bool is_program_file(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace platform
