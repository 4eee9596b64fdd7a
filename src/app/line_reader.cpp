#include "app/line_reader.h"

#include <string_view>

#include "core/text.h"

namespace app {
namespace {

constexpr std::size_t kChunk = 65536;

// Length of the UTF-8 sequence that starts with `lead`; 0 for a byte that cannot start one.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

LineReader::LineReader(ReadSome read_some, std::function<void()> interrupt)
    : read_some_(std::move(read_some)), interrupt_(std::move(interrupt)) {}

void LineReader::interrupt() {
  if (interrupt_) interrupt_();
}

bool LineReader::have(std::size_t count) {
  while (buffer_.size() - position_ < count) {
    if (position_ > 0) {
      buffer_.erase(0, position_);
      position_ = 0;
    }
    const std::size_t old_size = buffer_.size();
    buffer_.resize(old_size + kChunk);
    std::size_t got = 0;
    try {
      got = read_some_(buffer_.data() + old_size, kChunk);
    } catch (...) {
      buffer_.resize(old_size);
      throw;
    }
    buffer_.resize(old_size + got);
    if (got == 0) return false;
  }
  return true;
}

std::string LineReader::read_line(std::size_t limit, LineLimit mode) {
  // In refuse mode one character past the limit is enough to know the line is too long.
  const std::size_t most = mode == LineLimit::refuse ? limit + 1 : limit;
  std::string line;
  std::size_t count = 0;
  while (count < most && have(1)) {
    const char first = buffer_[position_];
    if (first == '\n' || first == '\r') {
      ++position_;
      if (first == '\r' && have(1) && buffer_[position_] == '\n') ++position_;
      line += '\n';
      ++count;
      break;
    }
    const std::size_t length = sequence_length(static_cast<unsigned char>(first));
    if (length == 0 || !have(length)) throw InvalidUtf8();
    const std::string_view sequence(buffer_.data() + position_, length);
    if (length > 1 && !core::is_valid_utf8(sequence)) throw InvalidUtf8();
    line.append(sequence);
    position_ += length;
    ++count;
  }
  if (mode == LineLimit::refuse && count > limit) throw LineTooLong();
  return line;
}

}  // namespace app
