#include "platform/instance_call.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform_error.h"
#include "platform/posix/user_folders.h"

namespace platform {
namespace {

constexpr const char* kCode = "instance_call";

std::filesystem::path socket_path(std::string_view name, const std::filesystem::path& fallback_folder) {
  return posix::runtime_folder(fallback_folder, kCode) / posix::object_file_name(name, ".sock");
}

// The address of `path`; false when the path does not fit an address.
bool address_of(const std::filesystem::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

InstanceListener::InstanceListener(std::string_view name, const std::filesystem::path& fallback_folder)
    : path_(socket_path(name, fallback_folder)) {
  sockaddr_un address{};
  if (!address_of(path_, address)) throw PlatformError(kCode, "socket path too long: " + path_.string());
  posix::UniqueFd made(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!made) throw_os_error(kCode, "cannot make a socket", errno);
  ::unlink(path_.c_str());  // left by a program that ended: this process holds the instance mutex
  if (::bind(made.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw_os_error(kCode, "cannot bind " + path_.string(), errno);
  }
  if (::listen(made.get(), 8) != 0) {
    const int error = errno;
    ::unlink(path_.c_str());
    throw_os_error(kCode, "cannot listen on " + path_.string(), error);
  }
  socket_ = std::move(made);
}

InstanceListener::~InstanceListener() { ::unlink(path_.c_str()); }

int InstanceListener::take_calls() {
  int calls = 0;
  for (;;) {
    const posix::UniqueFd call(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!call) {
      if (errno == EINTR) continue;
      return calls;  // EAGAIN: none left; any other failure ends this round too
    }
    ++calls;
  }
}

bool call_running_instance(std::string_view name, const std::filesystem::path& fallback_folder) noexcept {
  sockaddr_un address{};
  try {
    if (!address_of(socket_path(name, fallback_folder), address)) return false;
  } catch (...) {
    return false;  // no runtime folder: nobody listens
  }
  const posix::UniqueFd made(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!made) return false;
  int result;
  do {
    result = ::connect(made.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

}  // namespace platform
