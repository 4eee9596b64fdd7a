// The weight of a catch title, scanned by hand: "(?<!\d)(\d{1,3}(?:[.,]\d{1,3})?)\s*(?:кг|kg)"
// with Python's meaning of \d (any Unicode decimal digit) and \s, matched without case.
#include <unicode/uchar.h>

#include <charconv>
#include <string>

#include "core/text.h"
#include "vision/catch_vision.h"

namespace vision {
namespace {

bool is_digit(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER; }

// Python's str.isspace set.
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// "кг" or "kg" in any case (K also as the Kelvin sign, which Python folds to k) at `at`.
bool unit_at(const std::u32string& text, std::size_t at) {
  if (at + 2 > text.size()) return false;
  const char32_t first = text[at], second = text[at + 1];
  const bool cyrillic = (first == U'к' || first == U'К') && (second == U'г' || second == U'Г');
  const bool latin = (first == U'k' || first == U'K' || first == U'\u212A') && (second == U'g' || second == U'G');
  return cyrillic || latin;
}

// Digits from `at` on, at most `most`.
std::size_t digits_from(const std::u32string& text, std::size_t at, std::size_t most) {
  std::size_t n = 0;
  while (n < most && at + n < text.size() && is_digit(text[at + n])) ++n;
  return n;
}

bool unit_after_space(const std::u32string& text, std::size_t at) {
  while (at < text.size() && is_space(text[at])) ++at;
  return unit_at(text, at);
}

double number_of(const std::u32string& text, std::size_t begin, std::size_t end) {
  std::string ascii;
  for (std::size_t i = begin; i < end; ++i) {
    ascii += is_digit(text[i]) ? static_cast<char>('0' + u_charDigitValue(static_cast<UChar32>(text[i]))) : '.';
  }
  double value = 0.0;
  std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  return value;
}

}  // namespace

std::optional<double> catch_weight(std::string_view utf8) {
  const std::u32string text = core::decode_utf8_lossy(utf8);
  for (std::size_t start = 0; start < text.size(); ++start) {
    if (!is_digit(text[start]) || (start > 0 && is_digit(text[start - 1]))) continue;
    // Greedy with backtracking, as the pattern is tried: more whole digits first, and for each
    // the fraction before no fraction.
    for (std::size_t whole = digits_from(text, start, 3); whole >= 1; --whole) {
      const std::size_t point = start + whole;
      if (point < text.size() && (text[point] == U'.' || text[point] == U',')) {
        for (std::size_t fraction = digits_from(text, point + 1, 3); fraction >= 1; --fraction) {
          const std::size_t end = point + 1 + fraction;
          if (unit_after_space(text, end)) return number_of(text, start, end);
        }
      }
      if (unit_after_space(text, point)) return number_of(text, start, point);
    }
  }
  return std::nullopt;
}

}  // namespace vision
