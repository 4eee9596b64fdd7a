#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <utility>

#include "platform/platform_error.h"
#include "platform/posix/unique_fd.h"
#include "platform/posix/user_folders.h"

namespace platform {
namespace {

constexpr const char* kCode = "named_mutex";

}  // namespace

NamedMutex::NamedMutex(std::string_view name, const std::filesystem::path& fallback_folder)
    : path_(posix::runtime_folder(fallback_folder, kCode) / posix::object_file_name(name, ".lock")) {
  posix::UniqueFd file(::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file) throw_os_error(kCode, "cannot open " + path_.string(), errno);
  int result;
  do {
    result = ::flock(file.get(), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    lock_ = std::move(file);
  } else if (errno != EWOULDBLOCK) {
    throw_os_error(kCode, "cannot lock " + path_.string(), errno);
  }
}

}  // namespace platform
