#include "reports/text_forms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/errors.h"
#include "core/json.h"

namespace reports {
namespace {

using core::Json;

TEST(TextForms, JsonNumbersAndTextsAsPythonWritesThem) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    Json value;
    std::string text;
  };
  const Case cases[] = {
      {12.0, "12.0"},
      {0.25, "0.25"},
      {1e-05, "1e-05"},
      {0.0001, "0.0001"},
      {1e16, "1e+16"},
      {1e15, "1000000000000000.0"},
      {nan, "NaN"},
      {inf, "Infinity"},
      {-inf, "-Infinity"},
      {12, "12"},
      {true, "true"},
      {nullptr, "null"},
      {"Карась \"x\"\n\t\x01", "\"Карась \\\"x\\\"\\n\\t\\u0001\""},
      {Json{{"b", 1}, {"a", Json::array({1.5, "z"})}}, "{\"b\": 1, \"a\": [1.5, \"z\"]}"},
  };
  for (const Case& c : cases) EXPECT_EQ(json_text(c.value), c.text) << c.text;
}

TEST(TextForms, ValueWithoutJsonFormIsRefused) {
  Json record{{"image", Json::binary({1, 2, 3})}};
  try {
    json_text(record);
    FAIL() << "no error";
  } catch (const core::CodedError& e) {
    EXPECT_STREQ(e.what(), "Unsupported diagnostic value: bytes");
  }
}

TEST(TextForms, CsvCellsQuoteOnlyWhereNeeded) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    Json value;
    std::string cell;
  };
  const Case cases[] = {
      {"plain text", "plain text"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"x\ny", "\"x\ny\""},
      {"cr\r", "\"cr\r\""},
      {"it's", "it's"},
      {"", ""},
      {nullptr, ""},
      {true, "True"},
      {false, "False"},
      {3, "3"},
      {5000.0, "5000.0"},
      {1e16, "1e+16"},
      {1e-05, "1e-05"},
      {nan, "nan"},
      {inf, "inf"},
      {-inf, "-inf"},
      {Json::array({1, "a"}), "\"[1, 'a']\""},
      {Json{{"k", nullptr}}, "{'k': None}"},
      {Json{{"k", Json::array({true, "it's"})}}, "\"{'k': [True, \"\"it's\"\"]}\""},
  };
  for (const Case& c : cases) EXPECT_EQ(csv_cell(c.value), c.cell) << c.cell;
}

TEST(TextForms, CsvRowsEndWithCrLf) {
  EXPECT_EQ(csv_row({1, "a,b", nullptr, 2.5}), "1,\"a,b\",,2.5\r\n");
  EXPECT_EQ(csv_header({"x", "y"}), "x,y\r\n");
}

TEST(TextForms, UtcStampsCutMilliseconds) {
  EXPECT_EQ(utc_iso_millis(1714547289.1239), "2024-05-01T07:08:09.123+00:00");
  EXPECT_EQ(utc_iso_millis(1714547289.9999), "2024-05-01T07:08:09.999+00:00");
  EXPECT_EQ(utc_iso_millis(1714547289.0), "2024-05-01T07:08:09.000+00:00");
  EXPECT_EQ(utc_folder_stamp(1714547289.9999), "2024-05-01_07-08-09Z");
}

TEST(TextForms, OneLineJoinsLines) {
  EXPECT_EQ(one_line("Kind: first\nCaused by: second\r\n"), "Kind: first | Caused by: second");
}

}  // namespace
}  // namespace reports
