#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/platform_error.h"
#include "platform/posix/user_folders.h"

namespace platform {
namespace {

std::mutex override_lock;
std::filesystem::path& root_override() {
  static std::filesystem::path path;
  return path;
}

}  // namespace

std::filesystem::path local_app_data() {
  if (const char* value = std::getenv("LOCALAPPDATA"); value != nullptr) return value;
  return posix::xdg_folder("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path process_executable() {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) throw_os_error("process_executable", "cannot read /proc/self/exe", errno);
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);  // possibly cut off: try again with more room
  }
}

std::filesystem::path program_root() {
  {
    std::lock_guard guard(override_lock);
    if (!root_override().empty()) return root_override();
  }
  return process_executable().parent_path();
}

void set_program_root_override(const std::filesystem::path& path) {
  std::lock_guard guard(override_lock);
  root_override() = path;
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace platform
