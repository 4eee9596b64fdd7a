// The readout text pattern of the line-length readers: whole-text matches, the fallback readers'
// isolated matches with their look-around rules, and the plausibility of a pair.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "vision/line/readout_pattern.h"

namespace vision {
namespace {

TEST(LineReadoutPattern, WholeTextMatchesOnlyTheExactForm) {
  struct Case {
    std::string text;
    bool matches;
    std::string current, maximum;
  };
  const std::vector<Case> cases{
      {"12.5m/150.0m", true, "12.5", "150.0"}, {"03.5m/050.0m", true, "03.5", "050.0"},  // leading zeros are kept
      {"0.0m/9.9m", true, "0.0", "9.9"},       {"12.5m/150m", false, "", ""},            // no tenths digit
      {"12.50m/150.0m", false, "", ""},                                                  // two tenths digits
      {"12.5m/150.05m", false, "", ""},        {".5m/150.0m", false, "", ""},            // no whole digits
      {"12.5m/150.0m.", false, "", ""},                                                  // a stray character after
      {"?12.5m/150.0m", false, "", ""},                                                  // and before
      {"12.5m/1?0.0m", false, "", ""},         {"12.5m150.0m", false, "", ""},
      {"12.5m/150.0", false, "", ""},          {"", false, "", ""},
  };
  for (const Case& c : cases) {
    const auto match = full_readout_match(c.text);
    ASSERT_EQ(match.has_value(), c.matches) << c.text;
    if (!match) continue;
    EXPECT_EQ(match->current, c.current) << c.text;
    EXPECT_EQ(match->maximum, c.maximum) << c.text;
    EXPECT_EQ(match->text(c.text), c.text);
  }
}

TEST(LineReadoutPattern, DigitsAreAsciiOnly) {
  // U+0663 ARABIC-INDIC DIGIT THREE is a digit to some engines; the readout has ASCII digits only.
  EXPECT_FALSE(full_readout_match("\xd9\xa3.5m/150.0m"));
  EXPECT_TRUE(isolated_readout_matches("\xd9\xa3"
                                       "1.5m/150.0m")
                  .size() == 1);
}

TEST(LineReadoutPattern, IsolatedMatchesFollowTheLookArounds) {
  struct Case {
    std::string tokens;
    std::vector<std::string> found;  // the matched texts, left to right
  };
  const std::vector<Case> cases{
      {"12.5m/150.0m", {"12.5m/150.0m"}},
      {"..12.5m/150.0m|m", {"12.5m/150.0m"}},  // other tokens around do not matter
      {"|12.5m/150.0m|", {"12.5m/150.0m"}},
      {"?12.5m/150.0m", {}},                                // preceded by "?"
      {"12.5m/150.0m?", {}},                                // followed by "?"
      {"12.5m/150.0m7", {}},                                // followed by a digit
      {"1.0m/2.0m/1.0m/2.0m", {"1.0m/2.0m", "1.0m/2.0m"}},  // the value text twice
      // The first text is followed by a digit; the second starts after an "m" and stands alone.
      {"1.0m/2.0m1.0m/2.0m", {"1.0m/2.0m"}},
      {"12.5m/1|50.0m", {}},  // a gap mark inside the text
      {"12.5m/150m", {}},
      {"5.0m/12.5m/150.0m", {"5.0m/12.5m"}},  // no overlapping second match
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> found;
    for (const ReadoutMatch& m : isolated_readout_matches(c.tokens)) found.emplace_back(m.text(c.tokens));
    EXPECT_EQ(found, c.found) << c.tokens;
  }
}

TEST(LineReadoutPattern, PlausiblePairsAtTheirEdges) {
  // 0.05 is not exact in binary; 2.0 + 0.05 rounds to the double nearest 2.05, which is 2.05 itself.
  EXPECT_TRUE(plausible(2.05, 2.0));
  EXPECT_FALSE(plausible(std::nextafter(2.05, 3.0), 2.0));
  EXPECT_TRUE(plausible(50.0, 50.0));
  EXPECT_FALSE(plausible(50.1, 50.0));
  EXPECT_FALSE(plausible(0.0, 0.0));
  EXPECT_TRUE(plausible(0.0, 0.1));

  const auto leading_zero = full_readout_match("03.5m/050.0m");
  ASSERT_TRUE(leading_zero);
  const auto pair = plausible_pair(*leading_zero);
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->current, 3.5);
  EXPECT_EQ(pair->maximum, 50.0);
  EXPECT_FALSE(plausible_pair(*full_readout_match("50.1m/50.0m")));
  EXPECT_FALSE(plausible_pair(*full_readout_match("0.0m/0.0m")));
}

}  // namespace
}  // namespace vision
