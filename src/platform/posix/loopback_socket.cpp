#include "platform/loopback_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <limits>

#include "platform/platform_error.h"

namespace platform {
namespace {

constexpr const char* kCode = "socket";

using SteadyTime = std::chrono::steady_clock::time_point;

std::optional<SteadyTime> deadline_after(std::optional<double> seconds) {
  if (!seconds) return std::nullopt;
  return std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                std::chrono::duration<double>(std::max(0.0, *seconds)));
}

// Milliseconds poll may wait until the deadline (rounded up so a wait never ends early), -1 without one.
int poll_timeout_ms(const std::optional<SteadyTime>& deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::duration<double, std::milli>(*deadline - std::chrono::steady_clock::now()).count();
  if (left <= 0) return 0;
  return static_cast<int>(std::min<double>(std::ceil(left), std::numeric_limits<int>::max()));
}

// Waits until `fd` shows one of `events` or the deadline passes; throws ETIMEDOUT on the latter.
void wait_for(int fd, short events, const std::optional<SteadyTime>& deadline, const char* what) {
  for (;;) {
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, poll_timeout_ms(deadline));
    if (ready > 0) return;  // readiness, hang-up or error: the following call reports which
    if (ready == 0) throw_os_error(kCode, what, ETIMEDOUT);
    if (errno != EINTR) throw_os_error(kCode, what, errno);
  }
}

sockaddr_in loopback_address(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

Socket new_tcp_socket() {
  Socket socket(UniqueHandle(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)));
  if (!socket.valid()) throw_os_error(kCode, "cannot create a socket", errno);
  return socket;
}

void set_blocking(int fd, bool blocking) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) < 0) {
    throw_os_error(kCode, "cannot change the blocking mode of a socket", errno);
  }
}

}  // namespace

void ignore_sigpipe() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGPIPE, &action, nullptr);
}

std::size_t Socket::recv_some(char* buffer, std::size_t capacity) {
  const auto deadline = deadline_after(timeout_);
  for (;;) {
    wait_for(handle_.get(), POLLIN, deadline, "receive timed out");
    const ssize_t got = ::recv(handle_.get(), buffer, capacity, MSG_DONTWAIT);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
    throw_os_error(kCode, "receive failed", errno);
  }
}

void Socket::send_all(std::string_view bytes) {
  const auto deadline = deadline_after(timeout_);
  while (!bytes.empty()) {
    wait_for(handle_.get(), POLLOUT, deadline, "send timed out");
    const ssize_t sent = ::send(handle_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
    throw_os_error(kCode, "send failed", errno);
  }
}

void Socket::shutdown_both() noexcept {
  if (handle_) ::shutdown(handle_.get(), SHUT_RDWR);
}

std::pair<Socket, Socket> Socket::pair() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) < 0) {
    throw_os_error(kCode, "cannot create a socket pair", errno);
  }
  return {Socket(UniqueHandle(fds[0])), Socket(UniqueHandle(fds[1]))};
}

LoopbackListener::LoopbackListener(int backlog) : socket_(new_tcp_socket()) {
  const sockaddr_in address = loopback_address(0);
  if (::bind(socket_.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
    throw_os_error(kCode, "cannot bind 127.0.0.1", errno);
  }
  if (::listen(socket_.fd(), backlog) < 0) throw_os_error(kCode, "cannot listen", errno);
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(socket_.fd(), reinterpret_cast<sockaddr*>(&bound), &length) < 0) {
    throw_os_error(kCode, "cannot read the listening port", errno);
  }
  port_ = ntohs(bound.sin_port);
}

std::vector<std::size_t> wait_readable(std::span<const NativeHandle> handles, double timeout_seconds) {
  std::vector<pollfd> entries;
  entries.reserve(handles.size());
  for (NativeHandle handle : handles) entries.push_back(pollfd{handle, POLLIN, 0});
  const auto deadline = deadline_after(timeout_seconds);
  int ready = 0;
  while ((ready = ::poll(entries.data(), entries.size(), poll_timeout_ms(deadline))) < 0) {
    if (errno != EINTR) throw_os_error(kCode, "waiting for sockets failed", errno);
  }
  std::vector<std::size_t> readable;
  for (std::size_t i = 0; i < entries.size() && ready > 0; ++i) {
    if (entries[i].revents != 0) readable.push_back(i);
  }
  return readable;
}

std::optional<Socket> LoopbackListener::accept(double timeout_seconds) {
  const auto deadline = deadline_after(timeout_seconds);
  for (;;) {
    pollfd entry{socket_.fd(), POLLIN, 0};
    const int ready = ::poll(&entry, 1, poll_timeout_ms(deadline));
    if (ready == 0) return std::nullopt;
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw_os_error(kCode, "waiting for a connection failed", errno);
    }
    Socket accepted(UniqueHandle(::accept4(socket_.fd(), nullptr, nullptr, SOCK_CLOEXEC)));
    if (accepted.valid()) return accepted;
    // A connection that went away between poll and accept is no failure of the listener.
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED) continue;
    throw_os_error(kCode, "accept failed", errno);
  }
}

Socket connect_loopback(std::uint16_t port, double timeout_seconds) {
  Socket socket = new_tcp_socket();
  set_blocking(socket.fd(), false);
  const sockaddr_in address = loopback_address(port);
  if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
    if (errno != EINPROGRESS && errno != EINTR) throw_os_error(kCode, "connect failed", errno);
    wait_for(socket.fd(), POLLOUT, deadline_after(timeout_seconds), "connect timed out");
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) < 0) error = errno;
    if (error != 0) throw_os_error(kCode, "connect failed", error);
  }
  set_blocking(socket.fd(), true);
  return socket;
}

}  // namespace platform
