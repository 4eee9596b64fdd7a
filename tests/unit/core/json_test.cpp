#include "core/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace core {
namespace {

class JsonRead : public ::testing::Test {
 protected:
  Json j = {{"i", 3},       {"u", std::numeric_limits<std::uint64_t>::max()},
            {"f", 2.5},     {"b", true},
            {"bf", false},  {"s", "text"},
            {"n", nullptr}, {"a", Json::array()}};
};

TEST_F(JsonRead, NumbersNeverIncludeBooleans) {
  EXPECT_EQ(json_num(j, "i", -1), 3.0);
  EXPECT_EQ(json_num(j, "f", -1), 2.5);
  EXPECT_EQ(json_num(j, "b", -1), -1);
  EXPECT_EQ(json_num(j, "s", -1), -1);
  EXPECT_EQ(json_num(j, "missing", -1), -1);
  EXPECT_EQ(json_num(Json::array({1}), "0", -1), -1);
  EXPECT_TRUE(json_is_number(j["i"]));
  EXPECT_TRUE(json_is_number(j["f"]));
  EXPECT_FALSE(json_is_number(j["b"]));
}

TEST_F(JsonRead, IntegersAreOnlyIntegerNumbers) {
  EXPECT_EQ(json_int(j, "i", -1), 3);
  EXPECT_EQ(json_int(j, "f", -1), -1);
  EXPECT_EQ(json_int(j, "b", -1), -1);
  EXPECT_EQ(json_int(j, "u", -1), -1);  // above the signed range: the fallback, not a wrapped value
  EXPECT_EQ(json_int(Json{{"u", 7u}}, "u", -1), 7);
}

TEST_F(JsonRead, TextAndExactTrue) {
  EXPECT_EQ(json_str(j, "s"), "text");
  EXPECT_EQ(json_str(j, "i", "none"), "none");
  EXPECT_EQ(json_str(Json("text"), "s", "none"), "none");
  EXPECT_TRUE(json_is_true(j, "b"));
  EXPECT_FALSE(json_is_true(j, "bf"));
  EXPECT_FALSE(json_is_true(j, "i"));
  EXPECT_FALSE(json_is_true(j, "s"));
  EXPECT_FALSE(json_is_true(j, "missing"));
  EXPECT_EQ(json_find(j, "n"), &j["n"]);
  EXPECT_EQ(json_find(j, "missing"), nullptr);
  EXPECT_EQ(json_find(Json::array(), "a"), nullptr);
}

TEST(JsonTruthy, FollowsPythonTruth) {
  const std::pair<Json, bool> cases[] = {
      {nullptr, false},
      {false, false},
      {true, true},
      {0, false},
      {0u, false},
      {-1, true},
      {0.0, false},
      {-0.0, false},
      {std::nan(""), true},
      {"", false},
      {"0", true},
      {Json::array(), false},
      {Json::array({0}), true},
      {Json::object(), false},
      {Json{{"k", nullptr}}, true},
  };
  for (const auto& [value, truth] : cases) EXPECT_EQ(json_truthy(value), truth) << value.dump();
}

}  // namespace
}  // namespace core
