#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/text.h"
#include "unit/core/py_golden.h"

namespace {

// tests/data/text_golden.json, written by tools/golden/make_text_golden.py.
const core::Json& text_golden() {
  static const core::Json table = [] {
    std::ifstream in(std::string(QF_TEST_DATA_DIR) + "/text_golden.json", std::ios::binary);
    if (!in) throw std::runtime_error("missing tests/data/text_golden.json");
    std::stringstream text;
    text << in.rdbuf();
    return core::Json::parse(text.str());
  }();
  return table;
}

TEST(GestaltRatio, EqualsDifflibExactly) {
  const core::Json& cases = text_golden().at("ratio");
  ASSERT_GT(cases.size(), 300u);
  for (const core::Json& c : cases) {
    const std::string a = c[0], b = c[1];
    SCOPED_TRACE("a=\"" + a + "\" b=\"" + b + "\"");
    EXPECT_EQ(core::gestalt_ratio(a, b), core::test::hex_float(c[2].get<std::string>()));
  }
}

TEST(GestaltRatio, CountsCodePointsNotBytes) {
  // One Cyrillic letter of two bytes against its Latin look-alike: nothing in common.
  EXPECT_EQ(core::gestalt_ratio("р", "p"), 0.0);
  EXPECT_EQ(core::gestalt_ratio("котушкаголяк", "катушкаголяк"), 11.0 / 12.0);
  EXPECT_EQ(core::gestalt_ratio("", ""), 1.0);
}

TEST(Normalize, EqualsPythonFold) {
  for (const core::Json& c : text_golden().at("normalize")) {
    const std::string in = c[0];
    SCOPED_TRACE("in=\"" + in + "\"");
    EXPECT_EQ(core::normalize(in), c[1].get<std::string>());
  }
}

TEST(Normalize, FoldsRecognitionLookAlikes) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"ҐАНОК", "анок"},       // ґ is outside а-я after folding
      {"PIВ", "рив"},          // Latin P, I and Cyrillic В
      {"Гачок №2", "гачокn"},  // the 2 goes with the n
      {"Гачок №12", "гачокn12"},
      {"Straße", "strasse"},  // full folding, not simple
  };
  for (const auto& c : cases) EXPECT_EQ(core::normalize(c.in), c.out) << c.in;
}

TEST(Text, SplitsLinesAsPython) {
  using Lines = std::vector<std::string>;
  const struct {
    std::string in;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"\n", {""}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\vb\fc\x1c"
       "d\x1d"
       "e\x1e"
       "f",
       {"a", "b", "c", "d", "e", "f"}},
      {"a\u0085b\u2028c\u2029d", {"a", "b", "c", "d"}},
      {"a\tb\x1f"
       "c\u00a0d",
       {"a\tb\x1f"
        "c\u00a0d"}},
  };
  for (const auto& c : cases) EXPECT_EQ(core::split_lines(c.in), c.lines) << c.in;
}

TEST(Text, FoldsWithIcu) {
  EXPECT_EQ(core::nfkc("ﬁ １２ №"), "fi 12 No");
  EXPECT_EQ(core::casefold("ΣΑΣ Straße Ёж"), "σασ strasse ёж");
}

}  // namespace
