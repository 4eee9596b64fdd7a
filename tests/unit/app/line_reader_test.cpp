#include "app/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace app {
namespace {

// A stream that hands out its chunks one per read, so a test decides where reads end.
LineReader chunked(std::vector<std::string> chunks) {
  auto next = std::make_shared<std::size_t>(0);
  auto parts = std::make_shared<std::vector<std::string>>(std::move(chunks));
  return LineReader([next, parts](char* buffer, std::size_t capacity) -> std::size_t {
    if (*next >= parts->size()) return 0;
    std::string& part = (*parts)[*next];
    const std::size_t count = std::min(capacity, part.size());
    std::memcpy(buffer, part.data(), count);
    part.erase(0, count);
    if (part.empty()) ++*next;
    return count;
  });
}

// Reads until the end of the stream or a failure; failures show as "!too_long" / "!utf8".
std::vector<std::string> read_all(LineReader& reader, std::size_t limit, LineLimit mode) {
  std::vector<std::string> lines;
  for (;;) {
    try {
      std::string line = reader.read_line(limit, mode);
      if (line.empty()) return lines;
      lines.push_back(std::move(line));
    } catch (const LineTooLong&) {
      lines.push_back("!too_long");
      return lines;
    } catch (const InvalidUtf8&) {
      lines.push_back("!utf8");
      return lines;
    }
  }
}

struct Case {
  const char* name;
  std::vector<std::string> chunks;
  std::size_t limit;
  LineLimit mode;
  std::vector<std::string> expected;
};

TEST(LineReader, CasesTable) {
  const std::string zh = "\xD0\xB6";  // one code point, two bytes
  const std::vector<Case> cases = {
      {"lf", {"a\nb\n"}, 100, LineLimit::refuse, {"a\n", "b\n"}},
      {"crlf", {"a\r\nb\r\n"}, 100, LineLimit::refuse, {"a\n", "b\n"}},
      {"lone cr", {"a\rb\r"}, 100, LineLimit::refuse, {"a\n", "b\n"}},
      {"cr waits for the next read", {"a\r", "\nb\n"}, 100, LineLimit::refuse, {"a\n", "b\n"}},
      {"cr then other text", {"a\r", "b\n"}, 100, LineLimit::refuse, {"a\n", "b\n"}},
      {"empty line", {"\n\nx"}, 100, LineLimit::refuse, {"\n", "\n", "x"}},
      {"last line without end", {"abc"}, 100, LineLimit::refuse, {"abc"}},
      {"sequence split over reads", {"\xD0", "\xB6\n"}, 100, LineLimit::refuse, {zh + "\n"}},
      {"refuse: exactly the limit with lf", {"abc\n"}, 4, LineLimit::refuse, {"abc\n"}},
      {"refuse: exactly the limit with crlf", {"abc\r\n"}, 4, LineLimit::refuse, {"abc\n"}},
      {"refuse: one past the limit", {"abcd\n"}, 4, LineLimit::refuse, {"!too_long"}},
      {"refuse: limit counts code points", {zh + zh + zh + "\n"}, 4, LineLimit::refuse, {zh + zh + zh + "\n"}},
      {"refuse: code points past the limit", {zh + zh + zh + zh + "\n"}, 4, LineLimit::refuse, {"!too_long"}},
      {"cut: rest is the next line", {"abcdef\n"}, 4, LineLimit::cut, {"abcd", "ef\n"}},
      {"cut: code points", {zh + zh + zh + "\n"}, 2, LineLimit::cut, {zh + zh, zh + "\n"}},
      {"invalid lead byte", {"ok\n\xFF\n"}, 100, LineLimit::refuse, {"ok\n", "!utf8"}},
      {"overlong form", {"\xC0\xAF\n"}, 100, LineLimit::refuse, {"!utf8"}},
      {"surrogate", {"\xED\xA0\x80\n"}, 100, LineLimit::refuse, {"!utf8"}},
      {"cut off at the end of the stream", {"\xE2\x82"}, 100, LineLimit::refuse, {"!utf8"}},
  };
  for (const Case& c : cases) {
    LineReader reader = chunked(c.chunks);
    EXPECT_EQ(read_all(reader, c.limit, c.mode), c.expected) << c.name;
  }
}

TEST(LineReader, FailureOfTheStreamReachesTheCaller) {
  LineReader reader([](char*, std::size_t) -> std::size_t { throw std::runtime_error("reset"); });
  EXPECT_THROW(reader.read_line(10, LineLimit::refuse), std::runtime_error);
}

}  // namespace
}  // namespace app
