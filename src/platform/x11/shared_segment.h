#pragma once
// A System V shared-memory segment attached to the X server of one connection (MIT-SHM), for
// images the server reads from or writes into without sending the pixels over the connection.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstddef>
#include <memory>

#include "platform/x11/connection.h"

namespace platform::x11 {

class SharedSegment {
 public:
  // Who writes the pixels: the server (screen capture) or this process (pictures it puts).
  enum class Writer { server, client };

  // A segment of `bytes` bytes attached on both sides; nullptr when the system refuses the segment
  // or the server refuses to attach it (a remote server). The segment is marked for removal at
  // once, so it disappears with the process whatever way that ends.
  static std::unique_ptr<SharedSegment> attach(Connection& connection, std::size_t bytes, Writer writer);
  // Detaches on both sides (the server's side only while the connection is alive).
  ~SharedSegment();
  SharedSegment(const SharedSegment&) = delete;
  SharedSegment& operator=(const SharedSegment&) = delete;

  std::size_t bytes() const { return bytes_; }
  XShmSegmentInfo& info() { return info_; }
  // Makes `image` (from XShmCreateImage) use this segment's memory.
  void bind(XImage& image);

 private:
  explicit SharedSegment(Connection& connection) : connection_(connection) {}
  Connection& connection_;
  XShmSegmentInfo info_{};
  bool attached_ = false;
  std::size_t bytes_ = 0;
};

}  // namespace platform::x11
