// Whether a file on disk is the offered download: size, program image and digest.
#include <system_error>

#include "platform/files.h"
#include "platform/program_image.h"
#include "update/transport.h"

namespace update {

bool verified(const std::filesystem::path& path, std::int64_t size, const std::string& sha256) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  const auto actual = std::filesystem::file_size(path, error);
  if (error || static_cast<std::int64_t>(actual) != size) return false;
  if (!platform::is_program_image(platform::InputFile(path).read(platform::kProgramImageMagicSize))) return false;
  return platform::file_sha256(path) == sha256;
}

}  // namespace update
