#include <gtest/gtest.h>

#include <string>

#include "core/text.h"

namespace {

TEST(StripPy, RemovesPythonWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"  123:abc  ", "123:abc"},
      {"\xC2\xA0"
       "7\xE3\x80\x80",
       "7"},  // no-break space, ideographic space
      {"\xE2\x80\xAF"
       "a b\xE2\x80\xA8",
       "a b"},  // narrow no-break, line separator
      {"\x1C"
       "x\x1F",
       "x"},  // information separators count
      {"\xE2\x80\x8B"
       "x\xE2\x80\x8B",
       "\xE2\x80\x8B"
       "x\xE2\x80\x8B"},               // zero-width space does not
      {"\xFF x \xFF", "\xFF x \xFF"},  // malformed bytes are text
      {" \xD0\xBF\xD1\x80\xD0\xB8 ", "\xD0\xBF\xD1\x80\xD0\xB8"},
  };
  for (const auto& c : cases) EXPECT_EQ(core::strip_py(c.in), c.out) << c.in;
}

}  // namespace
