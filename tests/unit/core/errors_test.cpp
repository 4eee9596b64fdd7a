#include "core/errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <sstream>
#include <system_error>
#include <vector>

namespace test_errors {

class EnvelopeError : public core::CodedError {
 public:
  using core::CodedError::CodedError;
};

// Not ours and not standard: shown by its own name, as Python shows a foreign class.
struct ParseFailure : std::exception {
  const char* what() const noexcept override { return "unexpected end"; }
};

template <class Thrower>
std::exception_ptr thrown_by(Thrower thrower) {
  try {
    thrower();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

template <class Thrower>
std::string describe_thrown(Thrower thrower) {
  return core::describe(thrown_by(thrower));
}

TEST(Describe, NamesKindsLikePython) {
  struct Case {
    std::function<void()> thrower;
    std::string expected;
  };
  const Case cases[] = {
      {[] { throw std::invalid_argument("bad value"); }, "ValueError: bad value"},
      {[] { throw std::out_of_range("index 7"); }, "IndexError: index 7"},
      {[] { throw std::runtime_error("x"); }, "RuntimeError: x"},
      {[] { throw std::logic_error("y"); }, "RuntimeError: y"},
      {[] { throw std::length_error("z"); }, "RuntimeError: z"},
      {[] { throw std::bad_alloc(); }, "MemoryError: std::bad_alloc"},
      {[] { throw std::system_error(ENOENT, std::generic_category(), "open 'a'"); },
       "OSError: open 'a': No such file or directory"},
      {[] { throw std::filesystem::filesystem_error("copy", std::make_error_code(std::errc::io_error)); },
       "OSError: filesystem error: copy: Input/output error"},
      {[] { throw core::CodedError("no_window", "window not found"); }, "CodedError: window not found"},
      {[] { throw core::CodedError("just_code"); }, "CodedError: just_code"},
      {[] { throw EnvelopeError("bad_signature", "signature does not match"); },
       "EnvelopeError: signature does not match"},
      {[] { throw ParseFailure(); }, "ParseFailure: unexpected end"},
      {[] { throw std::runtime_error(""); }, "RuntimeError"},
      {[] { throw 42; }, "UnknownError: thrown int"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe_thrown(c.thrower), c.expected);
    // The kind alone is the description up to its first colon.
    EXPECT_EQ(core::error_kind(thrown_by(c.thrower)), c.expected.substr(0, c.expected.find(':')));
  }
  EXPECT_EQ(core::describe(nullptr), "NoneType: None");
  EXPECT_EQ(core::error_kind(nullptr), "NoneType");
}

TEST(Describe, NestedExceptionsAddCausedByLines) {
  const std::string text = describe_thrown([] {
    try {
      try {
        throw std::invalid_argument("port 'x'");
      } catch (...) {
        std::throw_with_nested(EnvelopeError("config", "configuration unreadable"));
      }
    } catch (...) {
      std::throw_with_nested(std::runtime_error("start-up failed"));
    }
  });
  EXPECT_EQ(text,
            "RuntimeError: start-up failed\n"
            "Caused by: EnvelopeError: configuration unreadable\n"
            "Caused by: ValueError: port 'x'");
}

TEST(StackTrace, OneNumberedFramePerLine) {
  auto lines_of = [](const std::string& trace) {
    std::vector<std::string> lines;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  };
  const auto all = lines_of(core::stack_trace(0));
  const auto skipped = lines_of(core::stack_trace(1));
  ASSERT_GE(all.size(), 2u);
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].rfind("  #" + std::to_string(i) + ' ', 0), 0u) << all[i];
  }
  EXPECT_EQ(skipped.size() + 1, all.size());
}

}  // namespace test_errors
