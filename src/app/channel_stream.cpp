#include "app/channel_stream.h"

#include <algorithm>
#include <cerrno>

#include "platform/platform_error.h"

namespace app {

std::unique_ptr<LineReader> socket_line_reader(std::shared_ptr<platform::Socket> socket, std::string received) {
  auto read = [socket, received = std::move(received), taken = std::size_t{0}](char* buffer,
                                                                               std::size_t capacity) mutable {
    if (taken < received.size()) {
      const std::size_t count = std::min(capacity, received.size() - taken);
      std::copy_n(received.data() + taken, count, buffer);
      taken += count;
      return count;
    }
    return socket->recv_some(buffer, capacity);
  };
  auto interrupt = [socket] { socket->shutdown_both(); };
  return std::make_unique<LineReader>(std::move(read), std::move(interrupt));
}

LineWriter::LineWriter(std::shared_ptr<platform::Socket> socket, std::string line_end)
    : socket_(std::move(socket)), line_end_(std::move(line_end)) {}

void LineWriter::write_line(std::string_view text) {
  std::string line;
  line.reserve(text.size() + line_end_.size());
  line.append(text).append(line_end_);
  std::lock_guard guard(lock_);
  if (!socket_) platform::throw_os_error("output_closed", "the output is closed", EBADF);
  socket_->send_all(line);
}

void LineWriter::close() {
  std::lock_guard guard(lock_);
  socket_.reset();
}

}  // namespace app
