#include "engine/control/line_length.h"

#include <charconv>
#include <stdexcept>
#include <string>

#include "core/pynum.h"

namespace engine {
namespace {

constexpr int kPrecisionDigits = 28;              // decimal context of the check
constexpr long long kExponentLimit = 1000000000;  // larger exponents can never pass

[[noreturn]] void refuse() { throw std::invalid_argument(std::string(kLineLengthRefusal)); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view strip(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// Appends a run of digits (with single "_" between digits) to `out`; false when the run is empty
// or an underscore is misplaced. Stops at the first other character.
bool read_digits(std::string_view s, std::size_t& pos, std::string& out) {
  const std::size_t start = pos;
  while (pos < s.size()) {
    if (is_digit(s[pos])) {
      out.push_back(s[pos++]);
    } else if (s[pos] == '_' && pos > start && is_digit(s[pos - 1]) && pos + 1 < s.size() && is_digit(s[pos + 1])) {
      ++pos;
    } else {
      break;
    }
  }
  return pos > start;
}

}  // namespace

double parse_line_length(std::string_view text) {
  std::string s(strip(text));
  for (char& c : s) {
    if (c == ',') c = '.';
  }
  // [sign] (digits [. [digits]] | . digits) [(e|E) [sign] digits]
  std::size_t pos = 0;
  bool negative = false;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negative = s[pos++] == '-';
  std::string digits;
  const bool whole = read_digits(s, pos, digits);
  long long fraction = 0;
  bool any = whole;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    const std::size_t before = digits.size();
    if (read_digits(s, pos, digits)) any = true;
    fraction = static_cast<long long>(digits.size() - before);
  }
  if (!any) refuse();  // also every spelling of infinity and not-a-number
  long long exponent = 0;
  if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
    ++pos;
    bool exp_negative = false;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) exp_negative = s[pos++] == '-';
    std::string exp_digits;
    if (!read_digits(s, pos, exp_digits)) refuse();
    const std::size_t first = exp_digits.find_first_not_of('0');
    if (first != std::string::npos) {
      if (exp_digits.size() - first > 10) {
        exponent = kExponentLimit;
      } else {
        exponent = std::stoll(exp_digits.substr(first));
        if (exponent > kExponentLimit) exponent = kExponentLimit;
      }
    }
    if (exp_negative) exponent = -exponent;
  }
  if (pos != s.size()) refuse();

  const std::size_t lead = digits.find_first_not_of('0');
  if (lead == std::string::npos) return negative ? -0.0 : 0.0;
  digits.erase(0, lead);
  if (negative) refuse();
  // value = digits x 10^scale; in tenths: digits x 10^(scale + 1), which must be a whole number
  // of at most 28 digits.
  const long long scale = exponent - fraction;
  const long long tenths_shift = scale + 1;
  const long long length = static_cast<long long>(digits.size());
  if (tenths_shift < 0) {
    if (-tenths_shift >= length) refuse();
    for (long long i = length + tenths_shift; i < length; ++i) {
      if (digits[static_cast<std::size_t>(i)] != '0') refuse();
    }
  }
  if (length + tenths_shift > kPrecisionDigits) refuse();

  const std::string exact = digits + "e" + std::to_string(scale);
  double value = 0.0;
  std::from_chars(exact.data(), exact.data() + exact.size(), value);
  return value;
}

double parse_line_length(double value) { return parse_line_length(core::py_float_text(value)); }

}  // namespace engine
