#pragma once
// Stream sockets on the loopback interface for the GUI <-> worker channel.
//
// Linux: every descriptor is opened with SOCK_CLOEXEC; writes use MSG_NOSIGNAL, so a peer that
// went away gives an error (EPIPE) instead of a signal; shutdown() of a socket wakes a thread
// blocked reading it (the read then sees the end of the stream). Time-outs are waited with poll.
// Failures throw platform::PlatformError with the errno behind them; a time-out is ETIMEDOUT.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/native_handle.h"

namespace platform {

// Makes a write to a closed socket or pipe an ordinary error for the whole process. Idempotent.
void ignore_sigpipe();

// One connected stream socket. Move-only; the descriptor is closed by the destructor.
class Socket {
 public:
  Socket() noexcept = default;
  explicit Socket(UniqueHandle handle) noexcept : handle_(std::move(handle)) {}

  bool valid() const noexcept { return static_cast<bool>(handle_); }
  NativeHandle fd() const noexcept { return handle_.get(); }

  // Time-out in seconds for every later wait of recv_some and send_all; std::nullopt waits as
  // long as needed. May be changed while no other thread uses the socket.
  void set_timeout(std::optional<double> seconds) noexcept { timeout_ = seconds; }

  // Up to `capacity` bytes as soon as some are there; 0 at the end of the stream (also after a
  // shutdown). Throws on a failure and (ETIMEDOUT) when the time-out passes without data.
  std::size_t recv_some(char* buffer, std::size_t capacity);

  // Writes every byte (as many send calls as needed); throws on a failure or a time-out.
  void send_all(std::string_view bytes);

  // Shuts both directions down; errors (for example a peer that is already gone) are ignored.
  void shutdown_both() noexcept;

  void close() noexcept { handle_.reset(); }

  // A connected pair of local stream sockets (AF_UNIX), for in-process channels and tests.
  static std::pair<Socket, Socket> pair();

 private:
  UniqueHandle handle_;
  std::optional<double> timeout_;
};

// A listening TCP socket on 127.0.0.1 with a port chosen by the system.
class LoopbackListener {
 public:
  explicit LoopbackListener(int backlog);
  LoopbackListener(LoopbackListener&&) noexcept = default;
  LoopbackListener& operator=(LoopbackListener&&) noexcept = default;

  std::uint16_t port() const noexcept { return port_; }
  NativeHandle fd() const noexcept { return socket_.fd(); }

  // The next connection, or std::nullopt when none arrives within the time-out. The accepted
  // socket waits without a time-out until set_timeout is called on it.
  std::optional<Socket> accept(double timeout_seconds);

  void close() noexcept { socket_.close(); }

 private:
  Socket socket_;
  std::uint16_t port_ = 0;
};

// Waits at most `timeout_seconds` until one or more of `handles` can be read without blocking
// (data, a pending connection, the end of the stream or an error) and gives their indexes in
// order; empty when the time passes first.
std::vector<std::size_t> wait_readable(std::span<const NativeHandle> handles, double timeout_seconds);

// Connects to 127.0.0.1:port, waiting at most `timeout_seconds` for the connection.
Socket connect_loopback(std::uint16_t port, double timeout_seconds);

}  // namespace platform
