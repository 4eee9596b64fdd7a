// The log file sink: the lines of a record, appending to what is there, and whole lines from
// concurrent loggers.
#include "platform/log_file_sink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

// Log time stamps are local time: the tests fix the zone.
class TimeZone : public test_support::ScopedEnv {
 public:
  explicit TimeZone(const char* zone) : ScopedEnv("TZ", zone) {}
};

class LogFileTest : public ::testing::Test {
 protected:
  test_support::TempFolder folder_{"qf-log"};
  const fs::path dir_ = folder_.path();
};

TEST_F(LogFileTest, LinesCarryStampLevelAndChosenLineEnd) {
  TimeZone utc("UTC0");
  const fs::path plain = dir_ / "plain.log";
  const fs::path crlf = dir_ / "crlf.log";
  platform::FileSink plain_sink(plain.string(), {});
  platform::FileSink crlf_sink(crlf.string(), {.with_time_stamp = true, .with_level = false, .line_end = "\r\n"});
  platform::FileSink bare_sink((dir_ / "bare.log").string(), {.with_time_stamp = false, .with_level = false});

  core::LogRecord record{core::LogLevel::info,  "root", "caught %s \xF0\x9F\x90\x9F",
                         {std::string("pike")}, {},     1700000000.5};
  for (core::LogSink* sink : {static_cast<core::LogSink*>(&plain_sink), static_cast<core::LogSink*>(&crlf_sink),
                              static_cast<core::LogSink*>(&bare_sink)}) {
    sink->write(record);
  }
  record.level = core::LogLevel::error;
  record.format = "two\nlines";
  record.args.clear();
  record.trace = "ValueError: x\n  #0 frame\n";
  plain_sink.write(record);
  crlf_sink.write(record);

  EXPECT_EQ(platform::read_file(plain),
            "2023-11-14 22:13:20,500 INFO caught pike \xF0\x9F\x90\x9F\n"
            "2023-11-14 22:13:20,500 ERROR two\nlines\nValueError: x\n  #0 frame\n");
  EXPECT_EQ(platform::read_file(crlf),
            "2023-11-14 22:13:20,500 caught pike \xF0\x9F\x90\x9F\r\n"
            "2023-11-14 22:13:20,500 two\r\nlines\r\nValueError: x\r\n  #0 frame\r\n");
  EXPECT_EQ(platform::read_file(dir_ / "bare.log"), "caught pike \xF0\x9F\x90\x9F\n");
}

TEST_F(LogFileTest, AppendsToExistingFileAndFailsOnBadPath) {
  const fs::path path = dir_ / "app.log";
  platform::append_file(path, "earlier\n");
  {
    platform::FileSink sink(path.string(), {.with_time_stamp = false});
    core::LogRecord record;
    record.format = "later";
    sink.write(record);
  }
  EXPECT_EQ(platform::read_file(path), "earlier\nINFO later\n");
  EXPECT_THROW(platform::FileSink((dir_ / "missing" / "x.log").string(), {}), std::system_error);
}

TEST_F(LogFileTest, ConcurrentLoggersWriteWholeLines) {
  const fs::path path = dir_ / "threads.log";
  core::Logger logger;
  logger.add_sink(std::make_shared<platform::FileSink>(path.string(), platform::FileSink::Options{}));
  auto memory = std::make_shared<core::MemorySink>();
  logger.add_sink(memory);
  constexpr int kThreads = 4;
  constexpr int kEach = 250;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&logger, t] {
      for (int i = 0; i < kEach; ++i) logger.info("thread %d record %d %s", {t, i, std::string(40, 'x')});
    });
  }
  for (auto& thread : threads) thread.join();

  const std::regex line_pattern(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} INFO thread \d record \d+ x{40})");
  std::istringstream lines(platform::read_file(path));
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    ASSERT_TRUE(std::regex_match(line, line_pattern)) << line;
  }
  EXPECT_EQ(count, kThreads * kEach);
  EXPECT_EQ(memory->records().size(), static_cast<std::size_t>(kThreads * kEach));
}

}  // namespace
