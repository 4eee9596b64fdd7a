// The readout "used/limit" scanned by hand: every "\d+(?:[.,]\d+)?" from left to right, with
// Python's meaning of \d (any Unicode decimal digit).
#include <unicode/uchar.h>

#include <charconv>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "core/text.h"
#include "tasks/inventory_vision.h"

namespace tasks::bag_transfer {
namespace {

bool is_digit(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER; }

std::size_t digits_from(const std::u32string& text, std::size_t at) {
  std::size_t n = 0;
  while (at + n < text.size() && is_digit(text[at + n])) ++n;
  return n;
}

struct Number {
  std::string ascii;  // ASCII digits, a point for the point or comma
  bool leading_one;   // the text's first character is the digit "1" itself
};

std::vector<Number> numbers_in(const std::u32string& text) {
  std::vector<Number> numbers;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t whole = digits_from(text, at);
    if (whole == 0) {
      ++at;
      continue;
    }
    std::size_t end = at + whole;
    if (end < text.size() && (text[end] == U'.' || text[end] == U',')) {
      const std::size_t fraction = digits_from(text, end + 1);
      if (fraction > 0) end += 1 + fraction;
    }
    std::string ascii;
    for (std::size_t i = at; i < end; ++i)
      ascii += is_digit(text[i]) ? static_cast<char>('0' + u_charDigitValue(static_cast<UChar32>(text[i]))) : '.';
    numbers.push_back({std::move(ascii), text[at] == U'1'});
    at = end;
  }
  return numbers;
}

double value_of(const std::string& ascii) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  // Only a digit run too long for a double fails here; as a float it is infinite.
  return error == std::errc::result_out_of_range ? std::numeric_limits<double>::infinity() : value;
}

}  // namespace

std::optional<WeightReading> parse_weight(std::string_view utf8) {
  const std::u32string text = core::decode_utf8_lossy(utf8);
  const std::vector<Number> numbers = numbers_in(text);
  if (numbers.size() < 2) return std::nullopt;
  const double used = value_of(numbers[numbers.size() - 2].ascii);
  std::string limit_text = numbers.back().ascii;
  // A slash recognised as a 1 joins the limit: "12.5 140" is 12.5 of 40.
  if (text.find(U'/') == std::u32string::npos && limit_text.size() > 1 && numbers.back().leading_one &&
      value_of(limit_text.substr(1)) >= used)
    limit_text.erase(0, 1);
  const double limit = value_of(limit_text);
  if (!(0.0 <= used && used <= limit && limit <= 200.0)) return std::nullopt;
  return WeightReading{used, limit};
}

}  // namespace tasks::bag_transfer
