#include "core/pyjson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "core/json.h"
#include "py_golden.h"

namespace core {
namespace {

using test::case_bytes;
using test::py_golden;

TEST(PyJsonGolden, StringsEscapeAsPython) {
  for (const Json& row : py_golden()["dump_strings"]) {
    Json value = row[0].get<std::string>();
    EXPECT_EQ(dumps(value), row[1].get<std::string>()) << row[1];
    EXPECT_EQ(dumps(value, DumpOptions::raw_utf8()), row[2].get<std::string>()) << row[1];
  }
}

TEST(PyJsonGolden, DumpsEveryModeAsPython) {
  DumpOptions sorted;
  sorted.sort_keys = true;
  for (const Json& row : py_golden()["dumps"]) {
    Json value = loads(row["text"].get<std::string>());
    EXPECT_EQ(dumps(value), row["default"].get<std::string>());
    EXPECT_EQ(dumps(value, DumpOptions::compact()), row["compact"].get<std::string>());
    EXPECT_EQ(dumps(value, DumpOptions::raw_utf8()), row["raw"].get<std::string>());
    EXPECT_EQ(dumps(value, sorted), row["sorted"].get<std::string>());
  }
}

TEST(PyJsonGolden, FloatsInDumpsUsePythonRepr) {
  for (const Json& row : py_golden()["float_repr"]) {
    double x = test::hex_float(row[0].get<std::string>());
    if (!std::isfinite(x)) continue;  // NaN/Infinity spelling is covered by the dumps table
    EXPECT_EQ(dumps(Json(x)), row[1].get<std::string>()) << row[0];
  }
}

// Each accepted text, written back, gives the text Python writes for json.dumps(json.loads(text)):
// number kinds, duplicate keys (first position, last value), escapes and special floats all show.
TEST(PyJsonGolden, LoadsAcceptsAsPython) {
  for (const Json& row : py_golden()["loads_good"]) {
    std::string text = row[0].get<std::string>();
    EXPECT_EQ(dumps(loads(text)), row[1].get<std::string>()) << text;
  }
}

// Refusals carry Python's message where Python refuses too ("python" is null where Python accepts
// but the text cannot be held: lone surrogates, integers beyond 64 bits).
TEST(PyJsonGolden, LoadsRefusesAsPython) {
  for (const Json& row : py_golden()["loads_bad"]) {
    std::string text = case_bytes(row);
    try {
      loads(text);
      ADD_FAILURE() << "accepted: " << row;
    } catch (const JsonDecodeError& error) {
      EXPECT_EQ(error.code(), "json_decode");
      const Json& python = row["python"];
      if (python.is_string() && python.get<std::string>().rfind("UnicodeDecodeError", 0) != 0) {
        EXPECT_EQ(std::string(error.what()), python.get<std::string>()) << row;
      }
    }
  }
}

TEST(PyJson, NumberKindsSurviveLoads) {
  EXPECT_TRUE(loads("1").is_number_integer());
  EXPECT_TRUE(loads("-0").is_number_integer());
  EXPECT_TRUE(loads("1.0").is_number_float());
  EXPECT_TRUE(loads("1e2").is_number_float());
  EXPECT_EQ(loads("9223372036854775807").get<std::int64_t>(), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(loads("18446744073709551615").get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_TRUE(std::signbit(loads("-0.0").get<double>()));
  EXPECT_TRUE(std::isnan(loads("NaN").get<double>()));
  EXPECT_EQ(dumps(Json(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
  EXPECT_EQ(dumps(Json(std::numeric_limits<std::uint64_t>::max())), "18446744073709551615");
}

TEST(PyJson, NestingIsLimitedTo512Levels) {
  auto arrays = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  auto objects = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "{\"a\": ";
    return text + "1" + std::string(depth, '}');
  };
  EXPECT_NO_THROW(loads(arrays(512)));
  EXPECT_NO_THROW(loads(objects(512)));
  EXPECT_THROW(loads(arrays(513)), JsonDecodeError);
  EXPECT_THROW(loads(objects(513)), JsonDecodeError);
  EXPECT_THROW(loads(arrays(100000)), JsonDecodeError);
}

TEST(PyJson, LargeObjectWithRepeatedKeysKeepsFirstPositions) {
  std::string text = "{";
  for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i % 20) + "\": " + std::to_string(i) + ",";
  text += "\"k0\": \"last\"}";
  Json value = loads(text);
  ASSERT_EQ(value.size(), 20u);
  EXPECT_EQ(value.begin().key(), "k0");
  EXPECT_EQ(value["k0"], "last");
  EXPECT_EQ(value["k19"], 39);
}

TEST(PyJson, NonFiniteFloatsRefusedWhenNotAllowed) {
  DumpOptions strict;
  strict.allow_nan = false;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (const Json& value : {Json(std::nan("")), Json(kInf), Json::array({1, -kInf}), Json{{"x", kInf}}}) {
    try {
      dumps(value, strict);
      ADD_FAILURE() << "written: " << dumps(value);
    } catch (const CodedError& error) {
      EXPECT_EQ(error.code(), "json_value");
    }
  }
  EXPECT_EQ(dumps(Json::array({1.5, 2}), strict), "[1.5, 2]");
}

// Text that is not UTF-8 cannot be written as JSON; it is refused, never passed through.
TEST(PyJson, InvalidUtf8IsRefusedByDumps) {
  for (std::string bad : {"\xff", "a\xc3", "\xed\xa0\x80", "\xc0\xaf", "\xf4\x90\x80\x80"}) {
    for (const DumpOptions& options : {DumpOptions{}, DumpOptions::raw_utf8()}) {
      try {
        dumps(Json::array({bad}), options);
        ADD_FAILURE() << "written";
      } catch (const CodedError& error) {
        EXPECT_EQ(error.code(), "json_value");
      }
      EXPECT_THROW(dumps(Json{{bad, 1}}, options), CodedError);
    }
  }
}

TEST(PyJson, BinaryValuesAreNotSerializable) { EXPECT_THROW(dumps(Json::binary({1, 2})), CodedError); }

}  // namespace
}  // namespace core
