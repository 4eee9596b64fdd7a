#include "core/text.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct Utf8Case {
  const char* name;
  std::string bytes;
  bool valid;
  std::u32string code_points;  // expected decode when valid
};

TEST(Utf8, DecodesStrictly) {
  const Utf8Case cases[] = {
      {"empty", "", true, U""},
      {"ascii", "Ab~", true, U"Ab~"},
      {"two bytes", "\xC3\xA9", true, U"\u00E9"},
      {"three bytes", "\xE2\x82\xAC", true, U"\u20AC"},
      {"four bytes", "\xF0\x9F\x90\x9F", true, U"\U0001F41F"},
      {"highest", "\xF4\x8F\xBF\xBF", true, U"\U0010FFFF"},
      {"last before surrogates", "\xED\x9F\xBF", true, U"\uD7FF"},
      {"overlong NUL", std::string("\xC0\x80", 2), false, U""},
      {"overlong slash", "\xC1\xAF", false, U""},
      {"overlong three bytes", "\xE0\x80\xAF", false, U""},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", false, U""},
      {"surrogate", "\xED\xA0\x80", false, U""},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false, U""},
      {"F5 lead", "\xF5\x80\x80\x80", false, U""},
      {"lone continuation", "a\x80", false, U""},
      {"truncated two", "\xC3", false, U""},
      {"truncated three", "x\xE2\x82", false, U""},
      {"truncated four", "\xF0\x9F\x90", false, U""},
      {"continuation replaced by ascii",
       "\xE2\x82"
       "A",
       false, U""},
      {"FF byte", "\xFF", false, U""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(core::is_valid_utf8(c.bytes), c.valid);
    const auto decoded = core::decode_utf8(c.bytes);
    ASSERT_EQ(decoded.has_value(), c.valid);
    if (c.valid) {
      EXPECT_EQ(*decoded, c.code_points);
      EXPECT_EQ(core::encode_utf8(*decoded), c.bytes);
    }
  }
}

TEST(Utf8, EncodeRefusesWhatCannotBeEncoded) {
  for (char32_t bad : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
    std::string out;
    EXPECT_THROW(core::append_utf8(out, bad), std::invalid_argument);
  }
  EXPECT_EQ(core::encode_utf8(std::u32string(1, U'\0')), std::string(1, '\0'));
}

TEST(CodePoints, LengthAndTruncationNeverSplitASequence) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x90\x9F";  // a é € 🐟
  EXPECT_EQ(core::cp_length(text), 4u);
  EXPECT_EQ(core::cp_length(""), 0u);
  EXPECT_EQ(core::cp_truncate(text, 0), "");
  EXPECT_EQ(core::cp_truncate(text, 2), "a\xC3\xA9");
  EXPECT_EQ(core::cp_truncate(text, 3), "a\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(core::cp_truncate(text, 4), text);
  EXPECT_EQ(core::cp_truncate(text, 99), text);
}

TEST(AsciiLower, LeavesOtherBytesAlone) {
  EXPECT_EQ(core::ascii_lower("AbZ@[\xD0\x90"), "abz@[\xD0\x90");  // Cyrillic A stays
}

}  // namespace
