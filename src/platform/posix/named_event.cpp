#include "platform/named_event.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <string>

#include "platform/platform_error.h"
#include "platform/posix/unique_fd.h"
#include "platform/posix/user_folders.h"

namespace platform {
namespace {

constexpr const char* kCode = "named_event";
constexpr char kSetMark = '1';
constexpr int kOpenFlags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
constexpr std::chrono::milliseconds kLookAgain{100};

std::filesystem::path event_path(std::string_view name, const std::filesystem::path& fallback_folder) {
  return posix::runtime_folder(fallback_folder, kCode) / posix::object_file_name(name, ".event");
}

// An inotify descriptor watching the open event file itself (through its /proc link, so a
// removed or replaced name does not matter); empty when inotify is unavailable.
posix::UniqueFd watch_file(int fd) {
  posix::UniqueFd watcher(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  if (watcher && ::inotify_add_watch(watcher.get(), link.c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB) < 0) {
    watcher.reset();
  }
  return watcher;
}

void drain(int watcher) {
  char buffer[4096];
  while (::read(watcher, buffer, sizeof buffer) > 0) {}
}

}  // namespace

NamedEvent::NamedEvent(std::filesystem::path path, UniqueHandle file, bool owner) noexcept
    : path_(std::move(path)), file_(std::move(file)), owner_(owner) {}

NamedEvent NamedEvent::create(std::string_view name, const std::filesystem::path& fallback_folder) {
  std::filesystem::path path = event_path(name, fallback_folder);
  posix::UniqueFd file(::open(path.c_str(), kOpenFlags | O_CREAT | O_EXCL, 0600));
  const bool created = static_cast<bool>(file);
  if (!created && errno == EEXIST) file.reset(::open(path.c_str(), kOpenFlags));
  if (!file) throw_os_error(kCode, "cannot create " + path.string(), errno);
  if (!posix::is_own_regular_file(file.get())) {
    throw PlatformError(kCode, path.string() + " is not a file of this user", EPERM);
  }
  return NamedEvent(std::move(path), std::move(file), created);
}

std::optional<NamedEvent> NamedEvent::open(std::string_view name, const std::filesystem::path& fallback_folder) {
  try {
    std::filesystem::path path = event_path(name, fallback_folder);
    posix::UniqueFd file(::open(path.c_str(), kOpenFlags));
    if (!file || !posix::is_own_regular_file(file.get())) return std::nullopt;
    return NamedEvent(std::move(path), std::move(file), false);
  } catch (const PlatformError&) {
    return std::nullopt;
  }
}

NamedEvent::NamedEvent(NamedEvent&& other) noexcept
    : path_(std::move(other.path_)), file_(std::move(other.file_)), owner_(std::exchange(other.owner_, false)) {}

NamedEvent& NamedEvent::operator=(NamedEvent&& other) noexcept {
  if (this != &other) {
    close();
    path_ = std::move(other.path_);
    file_ = std::move(other.file_);
    owner_ = std::exchange(other.owner_, false);
  }
  return *this;
}

NamedEvent::~NamedEvent() { close(); }

void NamedEvent::close() noexcept {
  if (!file_) return;
  if (owner_) ::unlink(path_.c_str());
  file_.reset();
  owner_ = false;
}

void NamedEvent::set() {
  ssize_t written;
  do {
    written = ::pwrite(file_.get(), &kSetMark, 1, 0);
  } while (written < 0 && errno == EINTR);
  if (written != 1) throw_os_error(kCode, "cannot set " + path_.string(), written < 0 ? errno : EIO);
}

bool NamedEvent::is_set() const {
  char mark = 0;
  return ::pread(file_.get(), &mark, 1, 0) == 1 && mark == kSetMark;
}

bool NamedEvent::wait(double timeout_seconds) const {
  using Clock = std::chrono::steady_clock;
  if (is_set()) return true;
  if (!(timeout_seconds > 0)) return false;
  const auto timeout =
      std::isinf(timeout_seconds)
          ? Clock::duration::max() / 2
          : std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout_seconds));
  const auto deadline = Clock::now() + timeout;
  // The watch starts before the next look, so a set between the look and the poll still wakes us.
  const posix::UniqueFd watcher = watch_file(file_.get());
  for (;;) {
    if (is_set()) return true;
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return false;
    const auto slice = std::min<Clock::duration>(left, kLookAgain);
    const int slice_ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(slice).count());
    if (watcher) {
      pollfd entry{watcher.get(), POLLIN, 0};
      if (::poll(&entry, 1, slice_ms) > 0) drain(watcher.get());
    } else {
      ::poll(nullptr, 0, slice_ms);
    }
  }
}

}  // namespace platform
