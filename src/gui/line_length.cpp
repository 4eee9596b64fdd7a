#include "gui/line_length.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/pynum.h"
#include "gui/length_value.h"

namespace gui {
namespace {

constexpr long long kMaxSignificant = 28;
// Far beyond any length that can pass, small enough to add to a digit count without overflow.
constexpr long long kExponentLimit = 1'000'000'000;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// The whole of `text` as a double; none when any of it is left over.
std::optional<double> whole_double(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A decimal number as sign, significant digits and the power of ten of the last digit.
struct Decimal {
  bool negative = false;
  std::string digits;  // without leading or trailing zeros; empty for zero
  long long exponent = 0;
};

std::optional<Decimal> read_decimal(std::string_view text) {
  Decimal number;
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) number.negative = text[at++] == '-';
  std::string digits;
  long long fraction_digits = 0;
  bool integer_part = false;
  while (at < text.size() && is_digit(text[at])) digits += text[at++], integer_part = true;
  bool fraction_part = false;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && is_digit(text[at])) digits += text[at++], ++fraction_digits, fraction_part = true;
  }
  if (!integer_part && !fraction_part) return std::nullopt;
  long long exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool exponent_negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) exponent_negative = text[at++] == '-';
    if (at == text.size() || !is_digit(text[at])) return std::nullopt;
    while (at < text.size() && is_digit(text[at])) {
      exponent = std::min(exponent * 10 + (text[at++] - '0'), kExponentLimit);
    }
    if (exponent_negative) exponent = -exponent;
  }
  if (at != text.size()) return std::nullopt;
  number.exponent = exponent - fraction_digits;
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return number;  // zero
  digits.erase(0, first);
  while (digits.back() == '0') digits.pop_back(), ++number.exponent;
  number.digits = std::move(digits);
  return number;
}

}  // namespace

double stored_length(const core::Json& prefs) {
  const core::Json* stored = core::json_find(prefs, "length");
  return lock_length(stored != nullptr ? *stored : core::Json());
}

std::optional<double> parse_length(std::string_view typed) {
  std::string text(trimmed(typed));
  std::replace(text.begin(), text.end(), ',', '.');
  const std::optional<Decimal> number = read_decimal(text);
  if (!number || number->digits.empty() || number->negative) return std::nullopt;
  if (number->exponent < -1) return std::nullopt;  // a digit beyond the tenths
  const long long significant = static_cast<long long>(number->digits.size()) + number->exponent + 1;
  if (significant > kMaxSignificant) return std::nullopt;
  return whole_double(text);
}

std::string length_text(double metres) { return core::format_g(metres, 6); }

}  // namespace gui
