#pragma once
// The two text directions of one channel connection: a LineReader over the socket and a writer
// that sends whole lines with a fixed line end.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/line_reader.h"
#include "platform/loopback_socket.h"

namespace app {

// A reader of the socket's lines; interrupting it shuts the socket down, which ends a blocked
// read. The reader keeps the socket alive as long as it exists. Bytes already taken from the
// socket (`received`) are read first.
std::unique_ptr<LineReader> socket_line_reader(std::shared_ptr<platform::Socket> socket, std::string received = {});

// Writes lines to a socket, each followed by its line end in one complete write.
class LineWriter {
 public:
  LineWriter(std::shared_ptr<platform::Socket> socket, std::string line_end);

  // Sends `text` and the line end. Throws PlatformError when the write fails or the writer has
  // been closed (a closed writer never touches its descriptor again).
  void write_line(std::string_view text);

  // Lets go of the socket; later writes fail. Waits for a write under way to end.
  void close();

 private:
  std::mutex lock_;
  std::shared_ptr<platform::Socket> socket_;
  const std::string line_end_;
};

}  // namespace app
