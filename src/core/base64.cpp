#include "core/crypto.h"

#include <array>
#include <cstdint>

#include "core/errors.h"

namespace core::crypto {
namespace {

std::string encode_base64(std::string_view data, const char* alphabet, bool pad) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    const std::uint32_t n = (static_cast<unsigned char>(data[i]) << 16) |
                            (static_cast<unsigned char>(data[i + 1]) << 8) | static_cast<unsigned char>(data[i + 2]);
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    out += alphabet[n & 63];
  }
  const std::size_t rest = data.size() - i;
  if (rest > 0) {
    std::uint32_t n = static_cast<unsigned char>(data[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(data[i + 1]) << 8;
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    if (rest == 2) out += alphabet[(n >> 6) & 63];
    if (pad) out.append(rest == 1 ? "==" : "=");
  }
  return out;
}

// Value of a base64 character (both alphabets), or -1 for any other character.
constexpr std::array<int, 128> make_decode_table() {
  std::array<int, 128> table{};
  for (int& v : table) v = -1;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int i = 0; i < 62; ++i) table[static_cast<unsigned char>(alphabet[i])] = i;
  table['+'] = table['-'] = 62;
  table['/'] = table['_'] = 63;
  return table;
}
constexpr std::array<int, 128> kDecode = make_decode_table();

}  // namespace

std::string b64url_encode(std::string_view data) {
  return encode_base64(data, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", false);
}

std::string b64_encode(std::string_view data) {
  return encode_base64(data, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", true);
}

// Lenient decoding as Python's base64.urlsafe_b64decode does it without validation: the text is
// padded to a multiple of four first (counting every character), characters outside the alphabets
// are skipped, and decoding stops at the first complete pad sequence.
std::string unb64(std::string_view value) {
  for (unsigned char c : value) {
    if (c >= 0x80) throw CodedError("invalid_base64", "string argument should contain only ASCII characters");
  }
  std::string text(value);
  text.append((4 - text.size() % 4) % 4, '=');

  std::string out;
  out.reserve(text.size() / 4 * 3);
  int quad_pos = 0;
  int pads = 0;
  unsigned left = 0;
  for (unsigned char c : text) {
    if (c == '=') {
      if (quad_pos >= 2 && quad_pos + ++pads >= 4) return out;
      continue;
    }
    const int v = kDecode[c];
    if (v < 0) continue;
    pads = 0;
    switch (quad_pos) {
      case 0:
        left = static_cast<unsigned>(v);
        quad_pos = 1;
        break;
      case 1:
        out.push_back(static_cast<char>((left << 2) | (static_cast<unsigned>(v) >> 4)));
        left = static_cast<unsigned>(v) & 0x0f;
        quad_pos = 2;
        break;
      case 2:
        out.push_back(static_cast<char>((left << 4) | (static_cast<unsigned>(v) >> 2)));
        left = static_cast<unsigned>(v) & 0x03;
        quad_pos = 3;
        break;
      default:
        out.push_back(static_cast<char>((left << 6) | static_cast<unsigned>(v)));
        left = 0;
        quad_pos = 0;
        break;
    }
  }
  if (quad_pos == 1) {
    throw CodedError("invalid_base64", "number of data characters cannot be 1 more than a multiple of 4");
  }
  if (quad_pos != 0) throw CodedError("invalid_base64", "Incorrect padding");
  return out;
}

}  // namespace core::crypto
