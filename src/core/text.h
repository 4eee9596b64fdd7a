#pragma once
// UTF-8 text: strict decoding, code points, lengths and cuts counted in code points.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// True when `bytes` is well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Strict decode; std::nullopt on any malformed sequence.
std::optional<std::u32string> decode_utf8(std::string_view bytes);

// Lenient decode: each malformed sequence becomes U+FFFD (for text from outside, such as OCR).
std::u32string decode_utf8_lossy(std::string_view bytes);

// Unicode folding with ICU. Invalid UTF-8 input has each bad sequence read as U+FFFD.
std::string nfkc(std::string_view utf8);      // normalisation form NFKC
std::string casefold(std::string_view utf8);  // full case folding ("ß" -> "ss"), as str.casefold

// The lines of a text split at Python's str.splitlines boundaries (\n, \r, \r\n, \v, \f,
// \x1c-\x1e, U+0085, U+2028, U+2029), without their line ends; "" gives no lines and a final
// line end adds no empty line.
std::vector<std::string> split_lines(std::string_view utf8);

// The gestalt (Ratcliff-Obershelp) similarity 2*M/T of two texts counted in code points, exactly
// as Python's difflib.SequenceMatcher(None, a, b).ratio(): no junk, but when b has 200 code points
// or more its popular elements are left out of the search for the longest block and the block is
// widened over equal neighbours afterwards. Two empty texts give 1.0.
double gestalt_ratio(std::string_view a_utf8, std::string_view b_utf8);
double gestalt_ratio(std::u32string_view a, std::u32string_view b);

// The fold used to compare recognised text with item and species names: "№" -> "n", NFKC, full
// case folding, ё->е, і->и, ї->и, є->е, the recognition look-alikes "nq"->"n", "n2"->"n",
// Latin "pi"+"в" -> "рив", and then only a-z, а-я and 0-9 kept. A JSON value goes in as its
// text form (app::python_str).
std::string normalize(std::string_view utf8);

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
