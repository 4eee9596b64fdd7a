#pragma once
// The connections accepted during the worker handshake whose hello line has not yet arrived.
// They are read side by side, each within its own time limit, so a peer that sends slowly or
// not at all holds up neither the others nor the session's own deadline.
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/loopback_socket.h"

namespace app {

class LineReader;

// A connection whose first line has been received whole (or has ended).
struct ArrivedHello {
  std::shared_ptr<platform::Socket> socket;
  std::unique_ptr<LineReader> lines;  // reads the hello line first, then the rest of the stream
};

class PendingHellos {
 public:
  using Clock = std::chrono::steady_clock;

  // `limit_seconds`: how long one connection may take for its whole first line. `most`: how many
  // connections wait at once; a further one makes the oldest give way. `line_chars`: the longest
  // hello line read (the rest is left unread).
  PendingHellos(double limit_seconds, std::size_t most, std::size_t line_chars);

  void add(platform::Socket socket, Clock::time_point now);

  // The descriptors to wait on, in the order `receive` takes indexes.
  const std::vector<platform::NativeHandle>& handles() const { return handles_; }

  // Reads what the connections at `ready` (indexes into handles()) have sent, drops the ones
  // that failed or ran out of time and gives those whose first line is complete.
  std::vector<ArrivedHello> receive(const std::vector<std::size_t>& ready, Clock::time_point now);

  // Seconds until the oldest connection runs out of time; `fallback` when none waits.
  double seconds_to_next_limit(Clock::time_point now, double fallback) const;

 private:
  struct Pending {
    platform::Socket socket;
    Clock::time_point until;
    std::string received;
    bool ended = false;
  };
  bool complete(const Pending& pending) const;
  void rebuild_handles();

  const Clock::duration limit_;
  const std::size_t most_;
  const std::size_t byte_limit_;
  std::deque<Pending> pending_;  // oldest first
  std::vector<platform::NativeHandle> handles_;
};

}  // namespace app
