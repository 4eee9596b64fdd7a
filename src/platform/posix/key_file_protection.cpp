// The Linux DataProtection backend: AES-256-GCM under a per-user key file (see data_protection.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/crypto.h"
#include "platform/data_protection.h"
#include "platform/platform_error.h"
#include "platform/posix/unique_fd.h"
#include "platform/posix/user_folders.h"

namespace platform {
namespace {

namespace crypto = core::crypto;

constexpr std::string_view kMagic = "QFDP1";
constexpr std::string_view kDescription = "QUORVA FISH";
constexpr const char* kKeyFileName = "data-protection.key";
constexpr const char* kProtectFailed = "protect_failed";
constexpr const char* kUnprotectFailed = "unprotect_failed";
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr mode_t kKeyFileMode = 0600;
constexpr mode_t kKeyFolderMode = 0700;

// 0, or the errno value of the failed write.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : EIO;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

class KeyFileProtection final : public DataProtection {
 public:
  explicit KeyFileProtection(std::filesystem::path folder) : folder_(std::move(folder)) {}

  std::string protect(std::string_view data) override {
    return guarded(kProtectFailed, [&] {
      const std::string key = load_key(kProtectFailed, true);
      const std::string nonce = crypto::random_bytes(kNonceSize);
      return std::string(kMagic) + nonce + crypto::aes256gcm_seal(key, nonce, data, kDescription);
    });
  }

  std::string unprotect(std::string_view blob) override {
    if (blob.size() < kMagic.size() + kNonceSize + kTagSize || blob.substr(0, kMagic.size()) != kMagic) {
      throw PlatformError(kUnprotectFailed, "unprotect failed: the data is not protected data", EINVAL);
    }
    return guarded(kUnprotectFailed, [&] {
      const std::string key = load_key(kUnprotectFailed, false);
      const std::string_view nonce = blob.substr(kMagic.size(), kNonceSize);
      return crypto::aes256gcm_open(key, nonce, blob.substr(kMagic.size() + kNonceSize), kDescription);
    });
  }

 private:
  // Runs `action`, turning a crypto failure into PlatformError(code).
  template <typename Action>
  static std::string guarded(const char* code, Action&& action) {
    try {
      return action();
    } catch (const PlatformError&) {
      throw;
    } catch (const core::CodedError& error) {
      if (error.code() == "crypto_auth") {
        throw PlatformError(code, "unprotect failed: the data is damaged or was protected under another key", EBADMSG);
      }
      throw PlatformError(code, std::string("protection failed: ") + error.what(), EIO);
    }
  }

  std::string key_path() const { return (folder_ / kKeyFileName).string(); }

  // The key folder, opened without following a final symbolic link, created first when `create`.
  posix::UniqueFd open_folder(const char* code, bool create) const {
    if (create) {
      std::error_code error;
      const std::filesystem::path parent = folder_.parent_path();
      if (!parent.empty()) std::filesystem::create_directories(parent, error);
      if (error) throw_os_error(code, "cannot create " + parent.string(), error.value());
      if (::mkdir(folder_.c_str(), kKeyFolderMode) != 0 && errno != EEXIST) {
        throw_os_error(code, "cannot create the key folder " + folder_.string(), errno);
      }
    }
    posix::UniqueFd folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) throw_os_error(code, "cannot open the key folder " + folder_.string(), errno);
    struct stat info {};
    if (::fstat(folder.get(), &info) != 0) throw_os_error(code, "cannot examine " + folder_.string(), errno);
    if (info.st_uid != geteuid()) {
      throw PlatformError(code, "the key folder " + folder_.string() + " belongs to another user", EPERM);
    }
    if ((info.st_mode & 077) != 0 && ::fchmod(folder.get(), kKeyFolderMode) != 0) {
      throw_os_error(code, "cannot restrict the key folder " + folder_.string(), errno);
    }
    return folder;
  }

  // A fresh key, published under its final name in one step; a key that another process
  // published first wins.
  void create_key_file(int folder, const char* code) const {
    const std::string key = crypto::random_bytes(kKeySize);
    const std::string temporary = ".key-" + crypto::b64url_encode(crypto::random_bytes(9)) + ".tmp";
    posix::UniqueFd file(
        ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kKeyFileMode));
    if (!file) throw_os_error(code, "cannot create a key file in " + folder_.string(), errno);
    // The mode is set again because the umask may have taken bits away at creation.
    int error = ::fchmod(file.get(), kKeyFileMode) == 0 ? 0 : errno;
    if (error == 0) error = write_all(file.get(), key);
    if (error == 0 && ::fsync(file.get()) != 0) error = errno;
    if (error == 0 && ::linkat(folder, temporary.c_str(), folder, kKeyFileName, 0) != 0 && errno != EEXIST) {
      error = errno;
    }
    ::unlinkat(folder, temporary.c_str(), 0);
    if (error != 0) throw_os_error(code, "cannot write the key file " + key_path(), error);
    ::fsync(folder);
  }

  std::string load_key(const char* code, bool create) const {
    const posix::UniqueFd folder = open_folder(code, create);
    const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    posix::UniqueFd file(::openat(folder.get(), kKeyFileName, flags));
    if (!file && errno == ENOENT && create) {
      create_key_file(folder.get(), code);
      file.reset(::openat(folder.get(), kKeyFileName, flags));
    }
    if (!file) throw_os_error(code, "cannot open the key file " + key_path(), errno);
    return read_key(file.get(), code);
  }

  std::string read_key(int file, const char* code) const {
    struct stat info {};
    if (::fstat(file, &info) != 0) throw_os_error(code, "cannot examine " + key_path(), errno);
    if (!S_ISREG(info.st_mode) || info.st_size != static_cast<off_t>(kKeySize)) {
      throw PlatformError(code, "the key file " + key_path() + " is not a 32-byte file", EINVAL);
    }
    if (info.st_uid != geteuid() || (info.st_mode & 07777) != kKeyFileMode) {
      throw PlatformError(code, "the key file " + key_path() + " must belong to the user and have mode 0600", EPERM);
    }
    std::string key(kKeySize, '\0');
    std::size_t filled = 0;
    while (filled < key.size()) {
      const ssize_t got = ::read(file, key.data() + filled, key.size() - filled);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) throw_os_error(code, "cannot read " + key_path(), got < 0 ? errno : EIO);
      filled += static_cast<std::size_t>(got);
    }
    return key;
  }

  std::filesystem::path folder_;
};

}  // namespace

std::unique_ptr<DataProtection> make_data_protection() { return make_data_protection(default_key_folder()); }

std::unique_ptr<DataProtection> make_data_protection(const std::filesystem::path& key_folder) {
  return std::make_unique<KeyFileProtection>(key_folder);
}

std::filesystem::path default_key_folder() { return posix::xdg_folder("XDG_CONFIG_HOME", ".config") / "QUORVA_FISH"; }

}  // namespace platform
