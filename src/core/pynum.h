#pragma once
// Python's number semantics where results must match the reference byte for byte.
#include <string>
#include <vector>

namespace core {

// Python round(x): nearest integer, ties to even.
double round_half_even(double x);

// Python round(x, n) for floats: correctly rounded decimal text read back (2.675 -> 2.67).
// n may be negative (round(1234.5678, -2) == 1200.0); NaN and infinities come back unchanged.
// Throws CodedError("number_overflow") where Python raises OverflowError (result beyond double).
double round_places(double x, int places);

// Python repr(float): shortest round-trip text, ".0" on integral values, exponent form
// when the decimal exponent is < -4 or >= 16 ("1e-05", "1e+16"), "nan", "inf", "-inf".
std::string py_float_text(double x);

// C's "%g" (or "%.Ng") without locale influence, as Python's "%g" % x.
// NaN is "nan" without a sign, as Python writes it; a negative precision means 6.
std::string format_g(double x, int precision = 6);

// Python "%.Nf" % x, locale-free (exact binary value, ties to even). A negative count means 6.
std::string format_fixed(double x, int places);

// The order statistics below give NaN for an empty list or when a value is NaN (as numpy does).
// statistics.median: mean of the two middle values for an even count.
double median_mean(std::vector<double> values);
// The upper middle value (sorted[n / 2]), statistics.median_high.
double median_upper(std::vector<double> values);
// numpy.percentile with linear interpolation (numpy's lerp from the nearer end), q in [0, 100];
// q outside that range is taken as the nearer bound (numpy would raise).
double percentile_linear(std::vector<double> values, double q);
// statistics.pstdev (population): the correctly rounded root of the exact variance.
// Empty or any NaN/infinity -> NaN; one value -> 0.
double pstdev(const std::vector<double>& values);

// max(lo, min(v, hi)): lo wins when lo > hi. Never std::clamp (undefined when lo > hi).
double clamp_low_wins(double v, double lo, double hi);

}  // namespace core
