#include "core/files.h"

#include <gtest/gtest.h>

namespace {

TEST(ToCrLf, TurnsEveryLineEndIntoCrLfOnce) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},           {"a", "a"},           {"a\nb\n", "a\r\nb\r\n"}, {"a\r\nb", "a\r\nb"},
      {"a\rb", "a\r\nb"}, {"\n\n", "\r\n\r\n"}, {"\r\r\n", "\r\n\r\n"},   {"\n\r", "\r\n\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(core::to_crlf(c.in), c.out) << c.in;
}

}  // namespace
