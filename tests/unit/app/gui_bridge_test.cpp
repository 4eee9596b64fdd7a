#include "app/gui_bridge.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <opencv2/core.hpp>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/channel_stream.h"
#include "app/plain_value.h"
#include "core/json.h"
#include "core/pyjson.h"
#include "platform/loopback_socket.h"

namespace app {
namespace {

constexpr double kWait = 10.0;  // bound of every wait; a healthy run needs milliseconds

// A bridge on one end of a socket pair; the test plays the GUI on the other end.
struct BridgeOnPair {
  std::shared_ptr<platform::Socket> worker_end;
  platform::Socket gui_end;
  std::unique_ptr<GuiBridge> bridge;

  BridgeOnPair() {
    auto [a, b] = platform::Socket::pair();
    worker_end = std::make_shared<platform::Socket>(std::move(a));
    gui_end = std::move(b);
    gui_end.set_timeout(kWait);
    bridge =
        std::make_unique<GuiBridge>(socket_line_reader(worker_end), std::make_unique<LineWriter>(worker_end, "\r\n"));
  }

  // Sends raw bytes as the GUI, then ends the GUI's output so the reader meets the end.
  void gui_sends_and_closes(const std::string& bytes) {
    gui_end.send_all(bytes);
    ::shutdown(gui_end.fd(), SHUT_WR);
  }

  // Lets the command reader run to its end and returns the recorded stop reason.
  std::string reason_after_reading() {
    EXPECT_TRUE(bridge->stop().wait(kWait));
    bridge->close();
    return bridge->stop_reason().value_or("<none>");
  }

  // One event line as the GUI receives it, up to and including CR LF.
  std::string next_event_bytes() {
    std::string line;
    char c = 0;
    while (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) {
      if (gui_end.recv_some(&c, 1) == 0) return line;
      line += c;
    }
    return line;
  }
};

struct CommandCase {
  const char* name;
  std::string bytes;  // everything the GUI sends before it closes its side
  bool alerts_before;
  std::string reason;
  bool alerts_after;
};

TEST(GuiBridgeCommands, Table) {
  const std::string long_line_32767 = std::string(32767, 'x') + "\n";
  const std::string long_line_32768 = std::string(32768, 'x') + "\n";
  const std::string stop_telegram = "{\"command\": \"stop\", \"source\": \"telegram\"}\n";
  const std::vector<CommandCase> cases = {
      {"stop without source", "{\"command\": \"stop\"}\n", false, "stop", false},
      {"quit with source", "{\"command\": \"quit\", \"source\": \"gui_close\"}\n", false, "gui_close", false},
      {"empty source counts as none", "{\"command\": \"stop\", \"source\": \"\"}\n", false, "gui_pipe_closed", false},
      {"non-text source", "{\"command\": \"stop\", \"source\": 5}\r\n", false, "5", false},
      {"lone CR ends the line", "{\"command\": \"stop\", \"source\": \"hotkey\"}\r", false, "hotkey", false},
      {"commands are case-sensitive", "{\"command\": \"STOP\"}\n", false, "gui_pipe_closed", false},
      {"skipped lines, then stop", "[1, 2]\nplain words\n\n{\"no_command\": 1}\n" + stop_telegram, false, "telegram",
       false},
      {"nothing read after a stop", stop_telegram + "{\"command\": \"observe_alerts\", \"enabled\": true}\n", false,
       "telegram", false},
      {"observe_alerts true", "{\"command\": \"observe_alerts\", \"enabled\": true}\n" + stop_telegram, false,
       "telegram", true},
      {"observe_alerts 1 is off", "{\"command\": \"observe_alerts\", \"enabled\": 1}\n" + stop_telegram, true,
       "telegram", false},
      {"observe_alerts \"true\" is off", "{\"command\": \"observe_alerts\", \"enabled\": \"true\"}\n", true,
       "gui_pipe_closed", false},
      {"observe_alerts without enabled", "{\"command\": \"observe_alerts\"}\n", true, "gui_pipe_closed", false},
      {"32767 characters and the line end are read", long_line_32767 + stop_telegram, false, "telegram", false},
      {"32768 characters and the line end stop", long_line_32768 + stop_telegram, false, "invalid_gui_message", false},
      {"end of the stream", "", false, "gui_pipe_closed", false},
      {"bytes that are not UTF-8", "\xFF\xFE\n" + stop_telegram, false, "gui_pipe_closed", false},
  };
  for (const CommandCase& c : cases) {
    BridgeOnPair pair;
    pair.bridge->set_observe_alerts(c.alerts_before);
    pair.gui_sends_and_closes(c.bytes);
    EXPECT_EQ(pair.reason_after_reading(), c.reason) << c.name;
    EXPECT_EQ(pair.bridge->observe_alerts(), c.alerts_after) << c.name;
    EXPECT_FALSE(pair.bridge->allowed()) << c.name;
  }
}

TEST(GuiBridgeCommands, ReasonRecordedBeforeTheChannelEndsStays) {
  BridgeOnPair pair;
  pair.bridge->expire("equipment_unavailable");
  pair.gui_sends_and_closes("");
  pair.bridge->close();
  EXPECT_EQ(pair.bridge->stop_reason(), "equipment_unavailable");
}

TEST(GuiBridgeGate, StopIsFinal) {
  BridgeOnPair pair;
  EXPECT_FALSE(pair.bridge->allowed());
  pair.bridge->gate().set();
  EXPECT_TRUE(pair.bridge->allowed());
  pair.gui_sends_and_closes("{\"command\": \"stop\", \"source\": \"hotkey\"}\n");
  ASSERT_TRUE(pair.bridge->stop().wait(kWait));
  EXPECT_FALSE(pair.bridge->allowed());
  pair.bridge->gate().set();
  EXPECT_FALSE(pair.bridge->allowed());
}

TEST(GuiBridgeEmit, EventLinesAreEncodedInCallOrder) {
  BridgeOnPair pair;
  pair.bridge->emit("state", core::Json{{"state", "active"}});
  pair.bridge->emit("stopped");
  core::Json values = core::Json::object();
  values["species"] = "\xD0\xA9\xD1\x83\xD0\xBA\xD0\xB0";  // Cyrillic, raw UTF-8 on the wire
  values["kg"] = 1.0;
  values["count"] = 2;
  values["ratio"] = std::numeric_limits<double>::quiet_NaN();
  values["spots"] = core::Json::array({1, 2});
  values["none"] = nullptr;
  pair.bridge->emit("catch", values);
  EXPECT_EQ(pair.next_event_bytes(), "{\"event\": \"state\", \"state\": \"active\"}\r\n");
  EXPECT_EQ(pair.next_event_bytes(), "{\"event\": \"stopped\"}\r\n");
  EXPECT_EQ(pair.next_event_bytes(),
            "{\"event\": \"catch\", \"species\": \"\xD0\xA9\xD1\x83\xD0\xBA\xD0\xB0\", \"kg\": 1.0, \"count\": 2, "
            "\"ratio\": NaN, \"spots\": [1, 2], \"none\": null}\r\n");
}

TEST(GuiBridgeEmit, ObserverSeesTheEventFirstAndItsFailureStopsTheLine) {
  BridgeOnPair pair;
  std::vector<std::string> seen;
  pair.bridge->set_observer([&](const std::string& event, const core::Json& values) {
    if (event == "refused") throw std::runtime_error("observer failed");
    seen.push_back(event + " " + core::dumps(values));
  });
  EXPECT_THROW(pair.bridge->emit("refused"), std::runtime_error);
  pair.bridge->emit("result", core::Json{{"n", 1}});
  EXPECT_EQ(seen, std::vector<std::string>{"result {\"n\": 1}"});
  EXPECT_EQ(pair.next_event_bytes(), "{\"event\": \"result\", \"n\": 1}\r\n");
  EXPECT_FALSE(pair.bridge->stop().is_set());
}

TEST(GuiBridgeEmit, FailedWriteStopsWithoutRaising) {
  BridgeOnPair pair;
  pair.bridge->gate().set();
  pair.worker_end->shutdown_both();
  EXPECT_NO_THROW(pair.bridge->emit("state", core::Json{{"state", "active"}}));
  EXPECT_TRUE(pair.bridge->stop().is_set());
  EXPECT_FALSE(pair.bridge->gate().is_set());
  pair.bridge->close();  // the reader has met the shut-down stream; the write failure's reason stays last
  EXPECT_EQ(pair.bridge->stop_reason(), "gui_output_closed");
  EXPECT_NO_THROW(pair.bridge->emit("stopped"));  // a closed output is a failed write as well
}

TEST(GuiBridgeEmit, ConcurrentEmittersWriteWholeLines) {
  BridgeOnPair pair;
  constexpr int kPerThread = 300;
  auto emitter = [&](const std::string& name) {
    for (int i = 0; i < kPerThread; ++i) pair.bridge->emit(name, core::Json{{"i", i}, {"pad", std::string(200, 'p')}});
  };
  std::thread first(emitter, "a");
  std::thread second(emitter, "b");
  int next_a = 0;
  int next_b = 0;
  for (int n = 0; n < 2 * kPerThread; ++n) {
    const std::string line = pair.next_event_bytes();
    const core::Json event = core::loads(line);  // a torn line would not parse
    int& expected = event["event"] == "a" ? next_a : next_b;
    EXPECT_EQ(event["i"], expected++);
  }
  first.join();
  second.join();
  EXPECT_EQ(next_a, kPerThread);
  EXPECT_EQ(next_b, kPerThread);
}

TEST(PlainValue, MatrixForms) {
  EXPECT_EQ(plain(cv::Mat(1, 1, CV_32F, cv::Scalar(0.5))), core::Json(0.5));
  EXPECT_TRUE(plain(cv::Mat(1, 1, CV_64F, cv::Scalar(2.0))).is_number_float());
  const core::Json one_byte = plain(cv::Mat(1, 1, CV_8U, cv::Scalar(7)));
  EXPECT_TRUE(one_byte.is_number_integer());
  EXPECT_EQ(one_byte, 7);
  EXPECT_EQ(plain(cv::Mat(1, 3, CV_32S, cv::Scalar(4))), core::Json::parse("[4, 4, 4]"));
  EXPECT_EQ(plain(cv::Mat(3, 1, CV_16S, cv::Scalar(-2))), core::Json::parse("[-2, -2, -2]"));
  EXPECT_EQ(plain(cv::Mat(2, 2, CV_8U, cv::Scalar(1))), core::Json::parse("[[1, 1], [1, 1]]"));
  EXPECT_EQ(plain(cv::Mat(1, 2, CV_8UC3, cv::Scalar(1, 2, 3))), core::Json::parse("[[1, 2, 3], [1, 2, 3]]"));
  EXPECT_EQ(plain(cv::Mat()), core::Json::array());
  const int sizes[] = {2, 2, 2};
  try {
    plain(cv::Mat(3, sizes, CV_8U, cv::Scalar(0)));
    ADD_FAILURE() << "a three-dimensional matrix has no plain form";
  } catch (const core::CodedError& e) {
    EXPECT_STREQ(e.what(), "Object of type Mat is not JSON serializable");
  }
}

}  // namespace
}  // namespace app
