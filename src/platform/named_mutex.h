#pragma once
// A named mutex that lets one process of the user's session at a time go on.
#include <filesystem>
#include <string_view>

#include "platform/native_handle.h"

namespace platform {

// Linux: an exclusive flock(2) on the file "<name>.lock" in the runtime folder. The runtime folder
// is $XDG_RUNTIME_DIR/QUORVA_FISH (created with mode 0700) when XDG_RUNTIME_DIR is an absolute
// path, else `fallback_folder` (created when missing; callers pass the data folder). The name is
// turned into a safe file name: every character other than an ASCII letter, digit, '-' or '_'
// becomes '_' ("Local\QVFishingScreenBotTk2026" -> "Local_QVFishingScreenBotTk2026.lock").
// The file is opened O_RDWR|O_CREAT|O_NOFOLLOW|O_CLOEXEC with mode 0600 and is left in place.
// A lock belongs to one open file, so a second NamedMutex of the same name is refused in this
// process as in any other. The lock ends with this object or with the process.
class NamedMutex {
 public:
  // Tries once, without waiting. Throws PlatformError("named_mutex") when the runtime folder or
  // the lock file cannot be opened; a mutex held elsewhere is not an error (see acquired()).
  NamedMutex(std::string_view name, const std::filesystem::path& fallback_folder);
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Whether this object holds the mutex (false: another holder had it).
  bool acquired() const noexcept { return static_cast<bool>(lock_); }
  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  std::filesystem::path path_;
  UniqueHandle lock_;  // open only while the lock is held; closing the file ends the lock
};

}  // namespace platform
