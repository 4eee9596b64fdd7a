#pragma once
// UTF-8 text: strict decoding, code points, lengths and cuts counted in code points.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// True when `bytes` is well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Strict decode; std::nullopt on any malformed sequence.
std::optional<std::u32string> decode_utf8(std::string_view bytes);

// Encode code points; throws std::invalid_argument for surrogates or values above U+10FFFF.
std::string encode_utf8(std::u32string_view code_points);
void append_utf8(std::string& out, char32_t code_point);

// Number of code points of valid UTF-8 text (behaviour on invalid text: counts lead bytes).
std::size_t cp_length(std::string_view utf8);

// The first `max_code_points` code points of valid UTF-8 text (never splits a sequence).
std::string cp_truncate(std::string_view utf8, std::size_t max_code_points);

// ASCII-only lower case (other bytes unchanged).
std::string ascii_lower(std::string_view text);

// Text without white space at both ends, as Python's str.strip() with no argument: the white
// space of Python's str.isspace (ASCII blanks and controls 0x09..0x0D, 0x1C..0x1F, U+0085, U+00A0,
// U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000). Bytes that are not valid UTF-8
// count as text, never as space.
std::string strip_py(std::string_view utf8);

}  // namespace core
