// Writes a fresh development X25519 key pair for sealed reports:
//   <assets-dir>/security.json       {"api_url": "", "update_keys": {}, "diagnostics_key": <public>}
//   <keys-dir>/diagnostics_x25519.key  the private half as unpadded base64url text (mode 0600)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>

#include "core/crypto.h"
#include "core/json.h"
#include "core/pyjson.h"
#include "platform/files.h"
#include "platform/posix/unique_fd.h"

namespace {

// Creates or truncates `path` with mode 0600 (also when it existed with a wider mode) and writes `bytes`.
void write_private(const std::filesystem::path& path, std::string_view bytes) {
  platform::posix::UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!file) throw std::system_error(errno, std::generic_category(), path.string());
  int error = ::fchmod(file.get(), 0600) == 0 ? 0 : errno;
  for (std::size_t done = 0; error == 0 && done < bytes.size();) {
    const ssize_t n = ::write(file.get(), bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      error = errno;
    } else if (n == 0) {
      error = EIO;
    }
  }
  if (::close(file.release()) != 0 && error == 0) error = errno;
  if (error != 0) throw std::system_error(error, std::generic_category(), path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: qf_devkeys <assets-dir> <keys-dir>\n";
    return 2;
  }
  try {
    const std::filesystem::path assets = argv[1];
    const std::filesystem::path keys = argv[2];
    std::filesystem::create_directories(assets);
    std::filesystem::create_directories(keys);
    std::filesystem::permissions(keys, std::filesystem::perms::owner_all);

    const core::crypto::X25519KeyPair pair = core::crypto::x25519_generate();
    // The private half first: a security.json never names a key whose private half is lost.
    write_private(keys / "diagnostics_x25519.key", core::crypto::b64url_encode(pair.private_key) + "\n");
    const core::Json config{{"api_url", ""},
                            {"update_keys", core::Json::object()},
                            {"diagnostics_key", core::crypto::b64url_encode(pair.public_key)}};
    platform::write_atomic(assets / "security.json", core::dumps(config));
  } catch (const std::exception& error) {
    std::cerr << "qf_devkeys: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
