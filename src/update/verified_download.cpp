#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/crypto.h"
#include "platform/program_image.h"
#include "update/transport.h"

namespace update {
namespace {

constexpr std::size_t kHashBlock = 1048576;

// A file opened for reading, closed on every way out.
class ReadFile {
 public:
  explicit ReadFile(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "open " + path.filename().string());
  }
  ~ReadFile() { ::close(fd_); }
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;

  // Up to `count` bytes; fewer only at the end of the file.
  std::string read(std::size_t count) {
    std::string out(count, '\0');
    std::size_t filled = 0;
    while (filled < count) {
      const ssize_t got = ::read(fd_, out.data() + filled, count - filled);
      if (got < 0) {
        if (errno == EINTR) continue;
        throw std::system_error(errno, std::generic_category(), "read");
      }
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
    }
    out.resize(filled);
    return out;
  }

 private:
  int fd_;
};

}  // namespace

std::string sha_file(const std::filesystem::path& path) {
  ReadFile file(path);
  core::crypto::Sha256 hash;
  for (;;) {
    const std::string block = file.read(kHashBlock);
    if (block.empty()) break;
    hash.update(block);
  }
  return hash.hex_digest();
}

bool verified(const std::filesystem::path& path, std::int64_t size, const std::string& sha256) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  const auto actual = std::filesystem::file_size(path, error);
  if (error || static_cast<std::int64_t>(actual) != size) return false;
  {
    ReadFile file(path);
    if (!platform::is_program_image(file.read(platform::kProgramImageMagicSize))) return false;
  }
  return sha_file(path) == sha256;
}

}  // namespace update
