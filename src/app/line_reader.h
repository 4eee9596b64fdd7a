#pragma once
// Reads UTF-8 text lines from a byte stream, the way both ends of the worker channel read it.
//
// LF, CR LF and a lone CR each end a line; a CR that is the last byte received so far waits for
// the next byte (or the end of the stream) before the line is given. The line end is given as a
// single "\n" and counts as one character; every limit counts code points, not bytes. Bytes
// that are not well-formed UTF-8 inside a line fail the read.
#include <cstddef>
#include <functional>
#include <string>

#include "core/errors.h"

namespace app {

// How a limit applies to a line.
enum class LineLimit {
  cut,     // give at most `limit` characters; the rest of a longer line is read next time
  refuse,  // a line longer than `limit` characters (its line end included) fails with LineTooLong
};

class LineTooLong : public core::CodedError {
 public:
  LineTooLong() : core::CodedError("line_too_long", "line longer than its limit") {}
};

class InvalidUtf8 : public core::CodedError {
 public:
  InvalidUtf8() : core::CodedError("invalid_utf8", "bytes that are not UTF-8 in a line") {}
};

class LineReader {
 public:
  // Fills up to `capacity` bytes and gives how many; 0 at the end of the stream; throws on failure.
  using ReadSome = std::function<std::size_t(char* buffer, std::size_t capacity)>;

  // `interrupt`, when given, makes a read that blocks on another thread return (end of stream).
  explicit LineReader(ReadSome read_some, std::function<void()> interrupt = {});

  // The next line with its line end as "\n"; the empty text at the end of the stream. A last line
  // without a line end is given as it is. Failures of the stream reach the caller.
  std::string read_line(std::size_t limit, LineLimit mode);

  // Wakes a read blocked on another thread (see the constructor); does nothing without the hook.
  void interrupt();

 private:
  bool have(std::size_t count);  // reads until `count` unread bytes are buffered; false at the end

  ReadSome read_some_;
  std::function<void()> interrupt_;
  std::string buffer_;
  std::size_t position_ = 0;
};

}  // namespace app
