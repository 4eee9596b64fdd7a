// The status line: each new text once, time-stamped on the console, in the log and as "status".
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/json.h"
#include "core/log.h"
#include "engine/run/console.h"
#include "engine/run/status_line.h"
#include "support/recording_channel.h"
#include "support/test_env.h"

namespace engine {
namespace {

using core::Json;

class LinesConsole final : public Console {
 public:
  void line(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

// 2024-05-01 07:08:09 UTC
constexpr double kEpoch = 1714547289.5;

class StatusTest : public ::testing::Test {
 protected:
  StatusTest() { log.add_sink(sink); }

  std::vector<Json> status_events() const {
    std::vector<Json> out;
    for (Json e : channel.events())
      if (e["event"] == "status") {
        e.erase("event");
        out.push_back(e);
      }
    return out;
  }

  test_support::ScopedEnv utc_{"TZ", "UTC"};
  test_support::RecordingChannel channel;
  LinesConsole console;
  core::Logger log{"engine"};
  std::shared_ptr<core::MemorySink> sink = std::make_shared<core::MemorySink>();
  core::FakeWallClock wall{kEpoch};
};

TEST_F(StatusTest, NewTextsOnlyWithTimeOfDayAndJoinedLines) {
  Status status(console, log, &channel, wall);
  status.update("");  // equal to the empty start text: nothing
  status.update("a");
  status.update("a");
  wall.advance(3661.0);
  status.update("b");
  status.update("a");
  const std::string stale = "ВКЛ: Кадр устарел (250 мс) — ЛКМ отпущена\nZ: выключить    F8: выход";
  status.update(stale);
  status.update(stale);

  const std::string joined = "ВКЛ: Кадр устарел (250 мс) — ЛКМ отпущена | Z: выключить    F8: выход";
  EXPECT_EQ(console.lines,
            (std::vector<std::string>{"[07:08:09] a", "[08:09:10] b", "[08:09:10] a", "[08:09:10] " + joined}));
  EXPECT_EQ(sink->messages(), (std::vector<std::string>{"a", "b", "a", joined}));
  const std::vector<Json> sent = status_events();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[3], (Json{{"text", joined}}));
  EXPECT_EQ(status.text(), stale);  // kept as given, line feed included
}

TEST_F(StatusTest, WithoutChannelNothingIsSentAndCloseOnlyWritesItsLine) {
  Status status(console, log, nullptr, wall);
  status.update("Ищу мини-игру — ЛКМ отпущена");
  status.close();
  EXPECT_EQ(console.lines,
            (std::vector<std::string>{"[07:08:09] Ищу мини-игру — ЛКМ отпущена", "ЛКМ отпущена. Скрипт остановлен."}));
  EXPECT_EQ(sink->messages().size(), 1u);
  EXPECT_TRUE(channel.events().empty());
  EXPECT_EQ(status.text(), "Ищу мини-игру — ЛКМ отпущена");
}

TEST(StreamConsole, LinesEndInCrLfAndReachTheStreamAtOnce) {
  test_support::TempFolder folder;
  const std::string path = (folder.path() / "out.txt").string();
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  StreamConsole console(file);
  console.line("Режим рыбы: 1 — забирать");
  console.line("two\nlines");
  std::FILE* reader = std::fopen(path.c_str(), "r");  // read before the writer is closed
  char buffer[256] = {};
  const std::size_t size = std::fread(buffer, 1, sizeof buffer, reader);
  std::fclose(reader);
  std::fclose(file);
  EXPECT_EQ(std::string(buffer, size), "Режим рыбы: 1 — забирать\r\ntwo\r\nlines\r\n");
}

}  // namespace
}  // namespace engine
