#include "app/pending_hellos.h"

#include <algorithm>
#include <exception>

#include "app/channel_stream.h"
#include "app/line_reader.h"

namespace app {
namespace {

constexpr std::size_t kChunk = 4096;
constexpr std::size_t kMostBytesPerChar = 4;  // UTF-8

}  // namespace

PendingHellos::PendingHellos(double limit_seconds, std::size_t most, std::size_t line_chars)
    : limit_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit_seconds))),
      most_(std::max<std::size_t>(most, 1)),
      byte_limit_(line_chars * kMostBytesPerChar) {}

void PendingHellos::add(platform::Socket socket, Clock::time_point now) {
  if (pending_.size() >= most_) pending_.pop_front();
  pending_.push_back(Pending{std::move(socket), now + limit_, {}, false});
  rebuild_handles();
}

// Whole when a line end has arrived (a CR waits for the byte after it, which may be the LF of
// CR LF), when the stream has ended, or when more bytes are there than the longest line can take.
bool PendingHellos::complete(const Pending& pending) const {
  const std::string& bytes = pending.received;
  if (pending.ended || bytes.size() >= byte_limit_) return true;
  if (bytes.find('\n') != std::string::npos) return true;
  const std::size_t cr = bytes.find('\r');
  return cr != std::string::npos && cr + 1 < bytes.size();
}

std::vector<ArrivedHello> PendingHellos::receive(const std::vector<std::size_t>& ready, Clock::time_point now) {
  std::vector<bool> drop(pending_.size(), false);
  std::vector<ArrivedHello> arrived;
  for (std::size_t index : ready) {
    if (index >= pending_.size()) continue;
    Pending& pending = pending_[index];
    char chunk[kChunk];
    try {
      pending.socket.set_timeout(0.0);
      const std::size_t got = pending.socket.recv_some(chunk, sizeof chunk);
      if (got == 0) pending.ended = true;
      pending.received.append(chunk, got);
    } catch (const std::exception&) {
      drop[index] = true;  // a failed connection
      continue;
    }
    if (!complete(pending)) continue;
    pending.socket.set_timeout(std::nullopt);
    auto socket = std::make_shared<platform::Socket>(std::move(pending.socket));
    arrived.push_back(ArrivedHello{socket, socket_line_reader(socket, std::move(pending.received))});
    drop[index] = true;
  }
  std::deque<Pending> kept;
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    if (!drop[i] && now < pending_[i].until) kept.push_back(std::move(pending_[i]));
  }
  pending_.swap(kept);
  rebuild_handles();
  return arrived;
}

double PendingHellos::seconds_to_next_limit(Clock::time_point now, double fallback) const {
  if (pending_.empty()) return fallback;  // oldest first, all with the same limit
  return std::max(0.0, std::chrono::duration<double>(pending_.front().until - now).count());
}

void PendingHellos::rebuild_handles() {
  handles_.clear();
  for (const Pending& pending : pending_) handles_.push_back(pending.socket.fd());
}

}  // namespace app
