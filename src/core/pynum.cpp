#include "core/pynum.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string_view>

#include <openssl/bn.h>

#include "core/errors.h"

namespace core {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Python's limits for round(x, n): beyond them the result is x itself or a signed zero.
constexpr int kMaxRoundPlaces = 323;
constexpr int kMinRoundPlaces = -308;

std::string non_finite_text(double x) {
  if (std::isnan(x)) return "nan";  // Python never writes a sign on NaN
  return x < 0 ? "-inf" : "inf";
}

// std::to_chars into a string sized for the widest fixed text of a double.
template <typename... Format>
std::string chars_of(double x, std::size_t extra, Format... format) {
  std::string out(340 + extra, '\0');
  auto result = std::to_chars(out.data(), out.data() + out.size(), x, format...);
  out.resize(static_cast<std::size_t>(result.ptr - out.data()));
  return out;
}

double parse_double(std::string_view text) {
  double value = 0.0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range)
    throw CodedError("number_overflow", "rounded value too large to represent");
  return value;
}

// Adds one to a string of decimal digits ("199" -> "200", "" -> "1", "99" -> "100").
void increment_digits(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  digits.insert(digits.begin(), '1');
}

// round(x, -tens) for tens > 0: the integer part of x decides, ties to even on the exact value.
double round_to_tens(double x, int tens) {
  double whole = std::trunc(x);
  bool has_fraction = whole != x;
  std::string digits = chars_of(std::fabs(whole), 0, std::chars_format::fixed);
  std::size_t cut = digits.size() > static_cast<std::size_t>(tens) ? digits.size() - tens : 0;
  std::string head = digits.substr(0, cut);
  std::string rest = digits.substr(cut);
  bool round_up = false;
  if (rest.size() == static_cast<std::size_t>(tens)) {
    std::string half = "5" + std::string(tens - 1, '0');
    int order = rest.compare(half);
    if (order > 0 || (order == 0 && has_fraction)) {
      round_up = true;
    } else if (order == 0) {
      round_up = !head.empty() && (head.back() - '0') % 2 == 1;
    }
  }
  if (round_up) increment_digits(head);
  if (head.empty()) head = "0";
  std::string text = (std::signbit(x) ? "-" : "") + head + "e" + std::to_string(tens);
  return parse_double(text);
}

// Exact integer arithmetic for pstdev (OpenSSL's big numbers, already linked for the crypto code).
struct BnFree {
  void operator()(BIGNUM* b) const { BN_free(b); }
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using BnCtx = std::unique_ptr<BN_CTX, BnFree>;

Bn bn_new() {
  Bn b(BN_new());
  if (!b) throw std::bad_alloc();
  return b;
}

Bn bn_word(std::uint64_t value) {
  Bn b = bn_new();
  BN_set_word(b.get(), value);
  return b;
}

// Floor square root by Newton's iteration from a start at or above the root.
Bn bn_isqrt(const BIGNUM* a, BN_CTX* ctx) {
  if (BN_is_zero(a)) return bn_word(0);
  Bn x = bn_word(1);
  BN_lshift(x.get(), x.get(), (BN_num_bits(a) + 1) / 2);
  Bn y = bn_new();
  Bn quotient = bn_new();
  for (;;) {
    BN_div(quotient.get(), nullptr, a, x.get(), ctx);
    BN_add(y.get(), x.get(), quotient.get());
    BN_rshift1(y.get(), y.get());
    if (BN_cmp(y.get(), x.get()) >= 0) return x;
    std::swap(x, y);
  }
}

// bits * 2^exponent rounded once to a double (ties to even), subnormal results included.
double round_to_double(std::uint64_t bits, int exponent) {
  constexpr int kLowestStep = -1074;  // exponent of the smallest subnormal
  int top = exponent + static_cast<int>(std::bit_width(bits)) - 1;
  int step = std::max(kLowestStep, top - 52);  // exponent of the last bit a double keeps here
  int shift = step - exponent;
  if (shift <= 0) return std::ldexp(static_cast<double>(bits), exponent);
  if (shift > 64) return 0.0;  // below half the smallest subnormal
  std::uint64_t kept = shift == 64 ? 0 : bits >> shift;
  std::uint64_t rest = shift == 64 ? bits : bits & ((std::uint64_t{1} << shift) - 1);
  std::uint64_t half = std::uint64_t{1} << (shift - 1);
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  return std::ldexp(static_cast<double>(kept), step);
}

// Correctly rounded sqrt(num / den) * 2^scale, following statistics._float_sqrt_of_frac: an
// integer root of 109 significant bits with a sticky last bit (round to odd), then one rounding.
double sqrt_of_ratio(BIGNUM* num, BIGNUM* den, int scale, BN_CTX* ctx) {
  constexpr int kSqrtBits = 2 * 53 + 3;
  int diff = BN_num_bits(num) - BN_num_bits(den) - kSqrtBits;
  int q = diff >= 0 ? diff / 2 : -((-diff + 1) / 2);  // floor division, as Python's //
  if (q >= 0) {
    BN_lshift(den, den, 2 * q);
  } else {
    BN_lshift(num, num, -2 * q);
  }
  Bn quotient = bn_new();
  Bn remainder = bn_new();
  BN_div(quotient.get(), remainder.get(), num, den, ctx);
  Bn root = bn_isqrt(quotient.get(), ctx);
  Bn square = bn_new();
  BN_sqr(square.get(), root.get(), ctx);
  bool exact = BN_is_zero(remainder.get()) && BN_cmp(square.get(), quotient.get()) == 0;
  std::uint64_t bits = BN_get_word(root.get());
  if (!exact) bits |= 1;
  return round_to_double(bits, q + scale);
}

// Order statistics without a full sort: false when the list is empty or a NaN makes the order
// meaningless (numpy gives NaN then).
bool orderable(const std::vector<double>& values) {
  return !values.empty() && std::none_of(values.begin(), values.end(), [](double v) { return std::isnan(v); });
}

// The value at position k of the sorted list; afterwards every element behind k is >= it.
double select_sorted(std::vector<double>& values, std::size_t k) {
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
  return values[k];
}

// The value at position k + 1 of the sorted list, right after select_sorted(values, k).
double next_sorted(const std::vector<double>& values, std::size_t k) {
  return *std::min_element(values.begin() + static_cast<std::ptrdiff_t>(k) + 1, values.end());
}

}  // namespace

double round_half_even(double x) { return std::nearbyint(x); }

double round_places(double x, int places) {
  if (!std::isfinite(x) || x == 0.0) return x;
  if (places > kMaxRoundPlaces) return x;
  if (places < kMinRoundPlaces) return 0.0 * x;
  if (places < 0) return round_to_tens(x, -places);
  return parse_double(chars_of(x, static_cast<std::size_t>(places), std::chars_format::fixed, places));
}

std::string py_float_text(double x) {
  if (!std::isfinite(x)) return non_finite_text(x);
  // Shortest round-trip digits as "-d.ddde-XX", then laid out as Python's repr does.
  char buffer[40];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
  std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
  std::size_t e_pos = sci.find('e');
  int exponent = 0;
  std::string_view exp_text = sci.substr(e_pos + 1);
  if (exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  bool negative = sci.front() == '-';
  std::string digits;
  for (char c : sci.substr(negative ? 1 : 0, e_pos - (negative ? 1 : 0))) {
    if (c != '.') digits += c;
  }
  std::string out = negative ? "-" : "";
  if (exponent < -4 || exponent >= 16) {
    out += digits.front();
    if (digits.size() > 1) out.append(".").append(digits, 1);
    out += exponent < 0 ? "e-" : "e+";
    if (std::abs(exponent) < 10) out += '0';
    return out + std::to_string(std::abs(exponent));
  }
  if (exponent < 0) return out + "0." + std::string(-exponent - 1, '0') + digits;
  auto int_len = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= int_len) return out + digits + std::string(int_len - digits.size(), '0') + ".0";
  return out.append(digits, 0, int_len).append(".").append(digits, int_len);
}

std::string format_g(double x, int precision) {
  if (!std::isfinite(x)) return non_finite_text(x);
  if (precision < 0) precision = 6;
  if (precision == 0) precision = 1;
  return chars_of(x, static_cast<std::size_t>(precision), std::chars_format::general, precision);
}

std::string format_fixed(double x, int places) {
  if (!std::isfinite(x)) return non_finite_text(x);
  if (places < 0) places = 6;
  return chars_of(x, static_cast<std::size_t>(places), std::chars_format::fixed, places);
}

double median_mean(std::vector<double> values) {
  if (!orderable(values)) return kNaN;
  std::size_t n = values.size();
  if (n % 2 == 1) return select_sorted(values, n / 2);
  double lower = select_sorted(values, n / 2 - 1);
  return (lower + next_sorted(values, n / 2 - 1)) / 2;
}

double median_upper(std::vector<double> values) {
  if (!orderable(values)) return kNaN;
  return select_sorted(values, values.size() / 2);
}

double percentile_linear(std::vector<double> values, double q) {
  if (std::isnan(q) || !orderable(values)) return kNaN;
  double fraction = clamp_low_wins(q, 0.0, 100.0) / 100.0;
  double position = static_cast<double>(values.size() - 1) * fraction;
  double below = std::floor(position);
  std::size_t lo = static_cast<std::size_t>(below);
  std::size_t hi = std::min(lo + 1, values.size() - 1);
  double t = position - below;
  double a = select_sorted(values, lo);
  double b = hi == lo ? a : next_sorted(values, lo);
  double diff = b - a;
  // numpy's lerp: from the nearer end, so t = 1 gives exactly b.
  return t >= 0.5 ? b - diff * (1.0 - t) : a + diff * t;
}

double pstdev(const std::vector<double>& values) {
  if (values.empty()) return kNaN;
  for (double v : values) {
    if (!std::isfinite(v)) return kNaN;
  }
  // Every double is m * 2^e with an integer m; scaled to the smallest e all values are integers,
  // and the population variance is (n * sum(x^2) - sum(x)^2) / n^2 exactly.
  int min_exp = std::numeric_limits<int>::max();
  for (double v : values) {
    if (v == 0.0) continue;
    int e = 0;
    std::frexp(v, &e);
    min_exp = std::min(min_exp, e - 53);
  }
  if (min_exp == std::numeric_limits<int>::max()) return 0.0;
  BnCtx ctx(BN_CTX_new());
  if (!ctx) throw std::bad_alloc();
  Bn sum = bn_word(0);
  Bn sum_squares = bn_word(0);
  Bn term = bn_new();
  Bn square = bn_new();
  for (double v : values) {
    if (v == 0.0) continue;
    int e = 0;
    double mantissa = std::frexp(std::fabs(v), &e);
    BN_set_word(term.get(), static_cast<std::uint64_t>(std::ldexp(mantissa, 53)));
    BN_lshift(term.get(), term.get(), e - 53 - min_exp);
    BN_set_negative(term.get(), v < 0);
    BN_add(sum.get(), sum.get(), term.get());
    BN_sqr(square.get(), term.get(), ctx.get());
    BN_add(sum_squares.get(), sum_squares.get(), square.get());
  }
  const auto count = static_cast<BN_ULONG>(values.size());
  BN_mul_word(sum_squares.get(), count);
  BN_sqr(square.get(), sum.get(), ctx.get());
  Bn numerator = bn_new();
  BN_sub(numerator.get(), sum_squares.get(), square.get());
  if (BN_is_zero(numerator.get())) return 0.0;
  Bn denominator = bn_word(count);
  BN_mul_word(denominator.get(), count);
  return sqrt_of_ratio(numerator.get(), denominator.get(), min_exp, ctx.get());
}

double clamp_low_wins(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace core
