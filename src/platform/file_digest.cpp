// The SHA-256 of a file, read block by block so that a large program file never sits in memory whole.
#include "core/crypto.h"
#include "platform/files.h"

namespace platform {

std::string file_sha256(const std::filesystem::path& path) {
  constexpr std::size_t kBlock = 1 << 20;
  InputFile file(path);
  core::crypto::Sha256 hash;
  for (;;) {
    const std::string block = file.read(kBlock);
    hash.update(block);
    if (block.size() < kBlock) return hash.hex_digest();
  }
}

}  // namespace platform
