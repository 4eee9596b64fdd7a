#include "core/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/errors.h"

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

// The member readers over one map: what a missing key, a stored null, a wrong type, an int, a float and
// 0/1 against true give under each rule. Columns: json_num_opt, json_is_true_or(.., true),
// json_truthy_or(.., true), json_member_or(.., "absent").
TEST(JsonMemberRules, AbsentNullWrongTypeIntFloatAndTruth) {
  const Json map = {{"null", nullptr}, {"true", true},  {"false", false}, {"one", 1},    {"zero", 0},
                    {"half", 0.5},     {"zero_f", 0.0}, {"text", "1"},    {"empty", ""}, {"list", Json::array()}};
  struct Row {
    const char* key;
    std::optional<double> number;
    bool exactly_true;
    bool truthy;
    Json member;
  };
  const Row rows[] = {
      {"missing", std::nullopt, true, true, "absent"},
      {"null", std::nullopt, false, false, nullptr},
      {"true", std::nullopt, true, true, true},
      {"false", std::nullopt, false, false, false},
      {"one", 1.0, false, true, 1},
      {"zero", 0.0, false, false, 0},
      {"half", 0.5, false, true, 0.5},
      {"zero_f", 0.0, false, false, 0.0},
      {"text", std::nullopt, false, true, "1"},
      {"empty", std::nullopt, false, false, ""},
      {"list", std::nullopt, false, false, Json::array()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(json_num_opt(map, row.key), row.number);
    EXPECT_EQ(json_is_true_or(map, row.key, true), row.exactly_true);
    EXPECT_EQ(json_truthy_or(map, row.key, true), row.truthy);
    const Json member = json_member_or(map, row.key, "absent");
    EXPECT_EQ(member, row.member);
    EXPECT_EQ(member.type(), row.member.type());  // 1 stays an int, 0.5 a float, 0 never becomes false
  }
  EXPECT_FALSE(json_is_true_or(map, "missing", false));
  EXPECT_FALSE(json_truthy_or(map, "missing", false));
  EXPECT_TRUE(json_member_or_null(map, "missing").is_null());
  EXPECT_EQ(json_member_or_null(map, "one"), 1);
  EXPECT_TRUE(json_is_true_or(Json::array(), "true", true));  // not an object: every key is absent
}

TEST(JsonMemberRules, RequiredNumberNamesTheKeyUnderTheCallersCode) {
  const Json map = {{"i", 2}, {"f", 2.5}, {"b", true}, {"n", nullptr}};
  EXPECT_EQ(json_required_num(map, "i", "x"), 2.0);
  EXPECT_EQ(json_required_num(map, "f", "x"), 2.5);
  for (const char* key : {"b", "n", "missing"}) {
    try {
      json_required_num(map, key, "reading_bad");
      ADD_FAILURE() << key << " was read as a number";
    } catch (const CodedError& e) {
      EXPECT_EQ(e.code(), "reading_bad");
      EXPECT_EQ(std::string(e.what()), "missing number \"" + std::string(key) + "\"");
    }
  }
}

// A caller's own failure: the maker is told the key and the member as found (none when missing),
// and whatever it makes is what is thrown. A present member of any kind is required enough.
TEST(JsonMemberRules, RequiredReadersThrowWhatTheCallersMakerMakes) {
  const Json map = {{"n", nullptr}, {"b", true}, {"f", 0.5}};
  std::vector<std::string> told;
  const auto make = [&told](std::string_view key, const Json* found) {
    told.push_back(std::string(key) + (found != nullptr ? "=" + found->dump() : " missing"));
    return std::invalid_argument(std::string(key));
  };
  EXPECT_EQ(json_required_num(map, "f", make), 0.5);
  EXPECT_EQ(&json_required(map, "n", make), json_find(map, "n"));
  EXPECT_THROW(json_required_num(map, "b", make), std::invalid_argument);
  EXPECT_THROW(json_required_num(map, "n", make), std::invalid_argument);
  EXPECT_THROW(json_required(map, "missing", make), std::invalid_argument);
  EXPECT_EQ(told, (std::vector<std::string>{"b=true", "n=null", "missing missing"}));
}

}  // namespace
}  // namespace core
