#include "core/pynum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/errors.h"
#include "core/json.h"
#include "py_golden.h"

namespace core {
namespace {

using test::hex_float;
using test::py_golden;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<double> floats_of(const Json& hex_list) {
  std::vector<double> values;
  for (const Json& h : hex_list) values.push_back(hex_float(h.get<std::string>()));
  return values;
}

TEST(PyNumGolden, FloatTextIsPythonRepr) {
  for (const Json& row : py_golden()["float_repr"]) {
    EXPECT_EQ(py_float_text(hex_float(row[0].get<std::string>())), row[1].get<std::string>()) << row[0];
  }
}

// Rows [x, n, result]: n null is round(x) (an int in Python), otherwise round(x, n) as repr text,
// so the sign of a zero result shows.
TEST(PyNumGolden, RoundingIsPythonRound) {
  for (const Json& row : py_golden()["round"]) {
    double x = hex_float(row[0].get<std::string>());
    if (row[1].is_null()) {
      EXPECT_EQ(round_half_even(x), row[2].get<double>()) << row;
    } else {
      EXPECT_EQ(py_float_text(round_places(x, row[1].get<int>())), row[2].get<std::string>()) << row;
    }
  }
}

TEST(PyNumGolden, PercentFormatsAsPython) {
  for (const Json& row : py_golden()["format_g"]) {
    double x = hex_float(row[0].get<std::string>());
    std::string got = row[1].is_null() ? format_g(x) : format_g(x, row[1].get<int>());
    EXPECT_EQ(got, row[2].get<std::string>()) << row;
  }
  for (const Json& row : py_golden()["format_fixed"]) {
    EXPECT_EQ(format_fixed(hex_float(row[0].get<std::string>()), row[1].get<int>()), row[2].get<std::string>()) << row;
  }
}

TEST(PyNumGolden, MediansAndPstdevAsStatisticsModule) {
  for (const Json& row : py_golden()["stats"]) {
    std::vector<double> values = floats_of(row["values"]);
    EXPECT_EQ(py_float_text(median_mean(values)), row["median"].get<std::string>()) << row;
    EXPECT_EQ(py_float_text(median_upper(values)), row["median_high"].get<std::string>()) << row;
    EXPECT_EQ(py_float_text(pstdev(values)), row["pstdev"].get<std::string>()) << row;
  }
}

TEST(PyNum, RoundingBeyondDoubleRangeFails) {
  try {
    round_places(1.7976931348623157e308, -308);
    ADD_FAILURE() << "no error";
  } catch (const CodedError& error) {
    EXPECT_EQ(error.code(), "number_overflow");
  }
}

TEST(PyNum, NonFiniteValuesPassThroughRounding) {
  EXPECT_TRUE(std::isnan(round_places(kNaN, 2)));
  EXPECT_EQ(round_places(-INFINITY, -1), -INFINITY);
  EXPECT_TRUE(std::isnan(round_half_even(kNaN)));
}

TEST(PyNum, EmptyOrNonFiniteStatisticsGiveNaN) {
  EXPECT_TRUE(std::isnan(median_mean({})));
  EXPECT_TRUE(std::isnan(median_upper({})));
  EXPECT_TRUE(std::isnan(percentile_linear({}, 50)));
  EXPECT_TRUE(std::isnan(pstdev({})));
  EXPECT_TRUE(std::isnan(pstdev({1.0, kNaN})));
  EXPECT_TRUE(std::isnan(pstdev({1.0, INFINITY})));
  EXPECT_EQ(pstdev({7.25}), 0.0);
  EXPECT_TRUE(std::isnan(median_mean({1.0, kNaN, 3.0})));
  EXPECT_TRUE(std::isnan(median_upper({kNaN, 3.0, 1.0})));
  EXPECT_TRUE(std::isnan(percentile_linear({1.0, 2.0, kNaN}, 0)));
}

// numpy.percentile, linear: position q/100 * (n - 1) in the sorted values, interpolated.
TEST(PyNum, PercentileLinearInterpolatesBetweenRanks) {
  struct Case {
    std::vector<double> values;
    double q;
    double expected;
  };
  const Case cases[] = {
      {{4, 1, 3, 2}, 50, 2.5}, {{4, 1, 3, 2}, 0, 1},     {{4, 1, 3, 2}, 100, 4},         {{10}, 95, 10},
      {{0, 10}, 95, 9.5},      {{1, 2, 3, 4, 5}, 25, 2}, {{0, 8, 16, 24, 32}, 70, 22.4}, {{5, 1}, 75, 4},
      {{0, 100}, 150, 100},    {{0, 100}, -5, 0},        {{-1, -1, -1}, 37, -1},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(percentile_linear(c.values, c.q), c.expected) << c.q;
  }
  EXPECT_EQ(percentile_linear({0.1, 0.7}, 100), 0.7);  // the top rank exactly, no rounding drift
}

TEST(PyNum, ClampLetsTheLowBoundWin) {
  EXPECT_EQ(clamp_low_wins(5, 0, 10), 5);
  EXPECT_EQ(clamp_low_wins(-1, 0, 10), 0);
  EXPECT_EQ(clamp_low_wins(11, 0, 10), 10);
  EXPECT_EQ(clamp_low_wins(5, 10, 0), 10);
  EXPECT_EQ(clamp_low_wins(kNaN, 0, 10), 0);  // as max(lo, min(nan, hi)) in Python
}

}  // namespace
}  // namespace core
