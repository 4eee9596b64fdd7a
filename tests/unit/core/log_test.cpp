#include "core/log.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct FormatCase {
  std::string format;
  std::vector<core::LogArg> args;
  std::string expected;
};

// Expected texts are what Python 3.11 gives for `format % args` (bool -> True/False for %s,
// 1/0 for %d and %x, as Python's bool is an int).
TEST(PercentFormat, MatchesPython) {
  const FormatCase cases[] = {
      {"%s", {std::string("abc")}, "abc"},
      {"%s", {1e-05}, "1e-05"},
      {"%s", {2.0}, "2.0"},
      {"%s", {1e+16}, "1e+16"},
      {"%s", {-0.0}, "-0.0"},
      {"%s", {0.30000000000000004}, "0.30000000000000004"},
      {"%s/%s", {true, false}, "True/False"},
      {"%s", {42LL}, "42"},
      {"%s", {kInf}, "inf"},
      {"%s", {kNaN}, "nan"},
      {"%r", {std::string("it's")}, "\"it's\""},
      {"%r", {std::string("a\n\x01\xC3\xA9\xE2\x80\x8B\\")}, "'a\\n\\x01\xC3\xA9\\u200b\\\\'"},
      {"%r", {std::string("say \"hi\" it's")}, "'say \"hi\" it\\'s'"},
      {"%r", {2.5}, "2.5"},
      {"%r", {true}, "True"},
      {"%d", {2.9}, "2"},
      {"%d", {-2.9}, "-2"},
      {"%d", {-0.5}, "0"},
      {"%d", {1e+20}, "100000000000000000000"},
      {"%d", {true}, "1"},
      {"%i", {-7LL}, "-7"},
      {"%d", {std::numeric_limits<long long>::min()}, "-9223372036854775808"},
      {"%ld", {5LL}, "5"},
      {"%5d|", {42LL}, "   42|"},
      {"%-5d|", {42LL}, "42   |"},
      {"%05d", {-3LL}, "-0003"},
      {"%+d", {0LL}, "+0"},
      {"% d", {5LL}, " 5"},
      {"%.3d", {-5LL}, "-005"},
      {"%.3f", {2.0005}, "2.001"},
      {"%.2f", {2.675}, "2.67"},
      {"%.0f", {0.5}, "0"},
      {"%.0f", {1.5}, "2"},
      {"%f", {1LL}, "1.000000"},
      {"%.1f", {true}, "1.0"},
      {"%010.3f", {-2.5}, "-00002.500"},
      {"%+.2f", {2.5}, "+2.50"},
      {"%-8.3f|", {3.14159}, "3.142   |"},
      {"%f", {kInf}, "inf"},
      {"%F", {-kInf}, "-INF"},
      {"%05f", {kInf}, "00inf"},
      {"%f", {kNaN}, "nan"},
      {"%g", {1e-05}, "1e-05"},
      {"%g", {100000.0}, "100000"},
      {"%g", {1000000.0}, "1e+06"},
      {"%.3g", {2.0005}, "2"},
      {"%.0g", {123.0}, "1e+02"},
      {"%G", {1e-10}, "1E-10"},
      {"%g", {5LL}, "5"},
      {"%e", {12345.678}, "1.234568e+04"},
      {"%.2E", {-0.000123}, "-1.23E-04"},
      {"%x", {255LL}, "ff"},
      {"%X", {255LL}, "FF"},
      {"%#x", {255LL}, "0xff"},
      {"%#08x", {255LL}, "0x0000ff"},
      {"%x", {-255LL}, "-ff"},
      {"%x", {true}, "1"},
      {"%5s|", {std::string("\xC3\xA9")}, "    \xC3\xA9|"},
      {"%-4s|", {std::string("ab")}, "ab  |"},
      {"%.1s",
       {std::string("\xC3\xA9"
                    "a")},
       "\xC3\xA9"},
      {"%5.2s|", {std::string("h\xC3\xA9llo")}, "   h\xC3\xA9|"},
      {"%05s", {std::string("a")}, "    a"},
      {"%*d|", {5LL, 3LL}, "    3|"},
      {"%-*d|", {-5LL, 3LL}, "3    |"},
      {"%.*f", {2LL, 1.0}, "1.00"},
      {"100%% sure %s", {std::string("x")}, "100% sure x"},
      {"SESSION version=%s config=%s",
       {std::string("1.2.0"), std::string("{\"a\": 1}")},
       "SESSION version=1.2.0 config={\"a\": 1}"},
      {"%s%s", {std::string(""), std::string("")}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(core::percent_format(c.format, c.args), c.expected) << c.format;
  }
}

TEST(PercentFormat, MismatchesThrowLikePython) {
  const FormatCase cases[] = {
      {"%s %s", {std::string("a")}, "not enough arguments"},
      {"%s", {std::string("a"), std::string("b")}, "not all arguments converted"},
      {"plain", {1LL}, "not all arguments converted"},
      {"%d", {std::string("7")}, "%d format: a real number is required, not str"},
      {"%x", {2.0}, "%x format: an integer is required, not float"},
      {"%f", {std::string("x")}, "must be real number, not str"},
      {"%d", {kNaN}, "cannot convert float NaN to integer"},
      {"%d", {kInf}, "cannot convert float infinity to integer"},
      {"%q", {1LL}, "unsupported format character 'q' (0x71) at index 1"},
      {"abc %", {1LL}, "incomplete format"},
      {"%(name)s", {1LL}, "format requires a mapping"},
      {"%*d", {std::string("5"), 1LL}, "* wants int"},
  };
  for (const auto& c : cases) {
    try {
      core::percent_format(c.format, c.args);
      ADD_FAILURE() << "no error for " << c.format;
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << error.what();
    }
  }
}

TEST(LogRecord, MessageWithoutArgumentsIsTheTextAsItStands) {
  core::LogRecord record;
  record.format = "100% done, %s %d left";
  EXPECT_EQ(record.message(), "100% done, %s %d left");
  record.format = "fish %s weighs %.3f kg";
  record.args = {std::string("pike"), 2.0005};
  EXPECT_EQ(record.message(), "fish pike weighs 2.001 kg");
}

TEST(LogRecord, BadFormatKeepsTextAndValuesInsteadOfThrowing) {
  core::LogRecord record;
  record.format = "count=%d";
  record.args = {std::string("many"), 2.5};
  const std::string message = record.message();
  EXPECT_EQ(message.rfind("count=%d [bad log format: ", 0), 0u) << message;
  EXPECT_NE(message.find("arguments: ('many', 2.5)"), std::string::npos) << message;
}

// Sets TZ for the test and restores it afterwards.
class TimeZone : public test_support::ScopedEnv {
 public:
  explicit TimeZone(const char* zone) : ScopedEnv("TZ", zone) {}
};

TEST(LogTimeStamp, LocalTimeWithTruncatedMilliseconds) {
  TimeZone utc("UTC0");
  EXPECT_EQ(core::log_time_stamp(0.0), "1970-01-01 00:00:00,000");
  EXPECT_EQ(core::log_time_stamp(1700000000.9999), "2023-11-14 22:13:20,999");
  EXPECT_EQ(core::log_time_stamp(1700000000.0015), "2023-11-14 22:13:20,001");
  TimeZone plus_three("MSK-3");
  EXPECT_EQ(core::log_time_stamp(0.25), "1970-01-01 03:00:00,250");
}

class FailingSink : public core::LogSink {
 public:
  void write(const core::LogRecord& record) override { throw std::runtime_error("disk full"); }
};

TEST(Logger, FiltersSeeTheFormatAndMayRewriteOrDrop) {
  core::Logger logger("bot");
  auto sink = std::make_shared<core::MemorySink>();
  logger.add_sink(sink);
  std::vector<std::string> formats_seen;
  logger.add_filter([&](core::LogRecord& record) {
    formats_seen.push_back(record.format);
    if (record.format.find("token=%s") != std::string::npos) record.args = {std::string("<hidden>")};
    return record.format != "noise %d";
  });
  logger.info("token=%s", {std::string("123:secret")});
  logger.info("noise %d", {1LL});
  logger.warning("50% of %s", {});
  EXPECT_EQ(formats_seen, (std::vector<std::string>{"token=%s", "noise %d", "50% of %s"}));
  EXPECT_EQ(sink->messages(), (std::vector<std::string>{"token=<hidden>", "50% of %s"}));
  const auto records = sink->records();
  EXPECT_EQ(records[0].logger, "bot");
  EXPECT_EQ(records[1].level, core::LogLevel::warning);
}

TEST(Logger, LevelThresholdAndFailingSinks) {
  core::Logger logger;
  auto failing = std::make_shared<FailingSink>();
  auto sink = std::make_shared<core::MemorySink>();
  logger.add_sink(failing);
  logger.add_sink(sink);
  logger.set_level(core::LogLevel::warning);
  logger.info("dropped");
  EXPECT_NO_THROW(logger.warning("kept %s", {std::string("a")}));
  logger.log(core::LogLevel::critical, "critical");
  EXPECT_EQ(sink->messages(), (std::vector<std::string>{"kept a", "critical"}));
  logger.clear_sinks();
  logger.error("after clear");
  EXPECT_EQ(sink->messages().size(), 2u);
  EXPECT_EQ(&core::Logger::root(), &core::Logger::root());
}

TEST(Logger, ExceptionAppendsDescriptionAndStack) {
  core::Logger logger;
  auto sink = std::make_shared<core::MemorySink>();
  logger.add_sink(sink);
  try {
    throw std::invalid_argument("weight -1");
  } catch (...) {
    logger.exception("trophy rejected for %s", {std::string("pike")});
  }
  logger.exception("outside");
  const auto records = sink->records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].level, core::LogLevel::error);
  EXPECT_EQ(records[0].message(), "trophy rejected for pike");
  EXPECT_EQ(records[0].trace.rfind("ValueError: weight -1\nStack (most recent call first):\n  #0 ", 0), 0u)
      << records[0].trace;
  EXPECT_EQ(records[1].trace.rfind("NoneType: None", 0), 0u);
}

}  // namespace
