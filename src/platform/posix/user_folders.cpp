#include "platform/posix/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/platform_error.h"

namespace platform::posix {
namespace {

constexpr const char* kRuntimeSubfolder = "QUORVA_FISH";

std::filesystem::path absolute_env(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr) return {};
  std::filesystem::path path(value);
  return path.is_absolute() ? path : std::filesystem::path();
}

}  // namespace

std::filesystem::path home_folder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  const int error = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found);
  if (error == 0 && found != nullptr && found->pw_dir != nullptr && *found->pw_dir != '\0') return found->pw_dir;
  throw PlatformError("no_home", "the user has no home folder", error != 0 ? error : ENOENT);
}

std::filesystem::path xdg_folder(const char* variable, const char* home_relative) {
  std::filesystem::path path = absolute_env(variable);
  return path.empty() ? home_folder() / home_relative : path;
}

std::filesystem::path runtime_folder(const std::filesystem::path& fallback_folder, const std::string& code) {
  std::filesystem::path folder;
  if (const std::filesystem::path runtime = absolute_env("XDG_RUNTIME_DIR"); !runtime.empty()) {
    folder = runtime / kRuntimeSubfolder;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      throw_os_error(code, "cannot create " + folder.string(), errno);
    }
  } else {
    if (fallback_folder.empty()) throw PlatformError(code, "no runtime folder for named objects", ENOENT);
    folder = fallback_folder;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw_os_error(code, "cannot create " + folder.string(), error.value());
  }
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) throw_os_error(code, "cannot examine " + folder.string(), errno);
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
    throw PlatformError(code, folder.string() + " is not a folder of this user", EPERM);
  }
  return folder;
}

std::string object_file_name(std::string_view name, std::string_view suffix) {
  std::string out;
  out.reserve(name.size() + suffix.size());
  for (char c : name) {
    const bool safe =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    out += safe ? c : '_';
  }
  out += suffix;
  return out;
}

bool is_own_regular_file(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid();
}

}  // namespace platform::posix
