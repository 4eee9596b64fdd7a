#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/channel_stream.h"
#include "app/line_reader.h"
#include "app/worker_session.h"
#include "app/worker_startup.h"
#include "channel_fake_worker.h"
#include "core/json.h"
#include "core/pyjson.h"
#include "core/threads.h"
#include "platform/child_process.h"
#include "platform/loopback_socket.h"
#include "platform/paths.h"
#include "support/test_env.h"

namespace {

constexpr double kBound = 20.0;  // no case waits longer for one GUI event

using GuiEvent = std::pair<std::string, core::Json>;

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One WorkerSession whose GUI events land in a queue; a private data folder; the fake worker's
// mode in the environment the worker inherits.
class Channel : public ::testing::Test {
 protected:
  void TearDown() override { session_.reset(); }

  app::WorkerSession& session(app::WorkerSessionLimits limits = {}) {
    session_ = std::make_unique<app::WorkerSession>(
        [this](const std::string& event, const core::Json& data) {
          events_.push({event, data});
        },
        limits, [this] { releases_.fetch_add(1); });
    return *session_;
  }

  void mode(const char* name) { ::setenv(channel_test::kModeVariable, name, 1); }

  GuiEvent next() {
    std::optional<GuiEvent> event = events_.pop(kBound);
    if (!event) {
      ADD_FAILURE() << "no GUI event within " << kBound << " s";
      return {"<none>", core::Json()};
    }
    return *event;
  }

  // The next "worker_event" message; fails on any other GUI event.
  core::Json next_message() {
    GuiEvent event = next();
    EXPECT_EQ(event.first, "worker_event") << event.second.dump();
    return event.second.value("message", core::Json::object());
  }

  // `released`: whether the session let go of the worker's input before this exit (once).
  void expect_exit(int code, bool requested, bool released = false) {
    GuiEvent event = next();
    EXPECT_EQ(releases_.exchange(0), released ? 1 : 0) << "input releases";
    ASSERT_EQ(event.first, "worker_exit") << event.second.dump();
    EXPECT_EQ(event.second, (core::Json{{"code", code}, {"requested", requested}}));
    EXPECT_FALSE(session_->running());
    EXPECT_FALSE(events_.try_pop().has_value()) << "nothing after worker_exit";
  }

  static core::Json config(core::Json script) {
    return core::Json{{"line_lock_meters", 3.0}, {"script", std::move(script)}};
  }

  std::filesystem::path data_folder() const { return data_root_.path() / "QUORVA_FISH"; }

  test_support::TempFolder data_root_{"qf_channel"};
  test_support::ScopedEnv local_app_data_{"LOCALAPPDATA", data_root_.path().string()};
  test_support::ScopedEnv no_mode_{channel_test::kModeVariable, std::nullopt};
  core::BlockingQueue<GuiEvent> events_;
  std::atomic<int> releases_{0};  // input releases the session made
  std::unique_ptr<app::WorkerSession> session_;
};

TEST_F(Channel, RunDeliversEventsInOrderAndEndsWithStatus0) {
  const std::string pike = "\xD0\xA9\xD1\x83\xD0\xBA\xD0\xB0";
  core::Json script = core::Json::array({core::Json{{"op", "args"}}});
  for (int i = 0; i < 40; ++i) script.push_back({{"op", "emit"}, {"event", "seq"}, {"values", {{"i", i}}}});
  script.push_back({{"op", "emit"}, {"event", "refused_by_host"}});
  script.push_back({{"op", "emit"}, {"event", "catch"}, {"values", {{"species", pike}}}});
  script.push_back({{"op", "print"}, {"text", "engine says hello"}});
  script.push_back({{"op", "host_seen"}});
  core::Json run = config(script);
  run["item"] = pike;
  run["observe_fishing_alerts"] = true;

  app::WorkerSession& gui = session();
  ASSERT_TRUE(gui.start(run, "release"));
  EXPECT_TRUE(gui.running());
  EXPECT_FALSE(gui.start(run, "release")) << "one worker at a time";

  const core::Json args = next_message();
  EXPECT_EQ(args["event"], "args");
  EXPECT_EQ(args["arguments"], core::Json({platform::process_executable().string(), "--gui-control", "--fish-action",
                                           "release", "--line-length", "3.0"}));
  EXPECT_EQ(args["config"], run) << "the run configuration arrives unchanged, non-ASCII text included";
  EXPECT_EQ(args["observe_alerts"], true);
  EXPECT_EQ(args["variables_left"], false);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(next_message(), (core::Json{{"event", "seq"}, {"i", i}}));
  // The host refused one event: its failure reached the engine and no line was written.
  EXPECT_EQ(next_message(), (core::Json{{"event", "emit_failed"}, {"name", "refused_by_host"}}));
  EXPECT_EQ(next_message(), (core::Json{{"event", "catch"}, {"species", pike}}));
  const core::Json seen = next_message()["events"];
  ASSERT_EQ(seen.size(), 43u);  // the host saw each written event before it was written
  EXPECT_EQ(seen.front(), "args");
  EXPECT_EQ(seen.back(), "catch");
  expect_exit(0, false);

  EXPECT_EQ(read_text(data_folder() / "gui_worker.log"), "engine says hello\r\n");
  EXPECT_FALSE(std::filesystem::exists(data_folder() / "worker_error.log"));
}

// The side-task host's watcher reports a scene change while the worker ends: the host is stopped
// and joined before the worker's bridge goes (the fake worker's status says so), and the late
// change is written nowhere.
TEST_F(Channel, SideTaskHostEndsBeforeTheChannelAndItsLateChangeWritesNothing) {
  mode("host_gap");
  app::WorkerSession& gui = session();
  ASSERT_TRUE(gui.start(config(core::Json::array({{{"op", "emit"}, {"event", "ready"}}})), "keep"));
  EXPECT_EQ(next_message(), (core::Json{{"event", "ready"}}));
  expect_exit(0, false);
}

TEST_F(Channel, StopBeforeTheWorkerConnectsIsSentAfterTheBootLine) {
  platform::LoopbackListener gate(1);
  ::setenv(channel_test::kGatePortVariable, std::to_string(gate.port()).c_str(), 1);
  mode("gate");
  app::WorkerSession& gui = session();
  ASSERT_TRUE(gui.start(config({{{"op", "wait_stop"}}}), "keep"));
  gui.stop();  // default source "hotkey"; no worker is connected yet
  gui.stop("telegram");
  std::optional<platform::Socket> opener = gate.accept(kBound);
  ASSERT_TRUE(opener.has_value());
  opener->send_all("go");

  EXPECT_EQ(next_message(), (core::Json{{"event", "stopped"}, {"reason", "stop_during_start"}}));
  expect_exit(0, true);
}

TEST_F(Channel, CommandsAfterTheHandshakeAndASecondStopSendsNothing) {
  mode("raw");
  app::WorkerSession& gui = session();
  gui.send({{"command", "early"}});  // nothing is connected: no effect
  ASSERT_TRUE(gui.start(core::Json{{"item", "\xD0\xA9"}}, "keep"));
  // Lines that are empty, not JSON or not an object are skipped before the first event.
  const core::Json boot = next_message();
  ASSERT_EQ(boot["event"], "boot");
  EXPECT_EQ(boot["raw"], "{\"config\": {\"item\": \"\\u0429\"}, \"fish_action\": \"keep\"}\n");

  gui.send({{"command", "observe_alerts"}, {"enabled", true}});
  gui.stop("telegram");
  gui.stop("hotkey");
  gui.send({{"command", "marker"}});
  EXPECT_EQ(next_message()["line"], (core::Json{{"command", "observe_alerts"}, {"enabled", true}}));
  EXPECT_EQ(next_message()["line"], (core::Json{{"command", "stop"}, {"source", "telegram"}}));
  EXPECT_EQ(next_message()["line"], (core::Json{{"command", "marker"}}));
  expect_exit(0, true);
  gui.send({{"command", "late"}});  // the channel has ended: no effect
}

TEST_F(Channel, EventLineOfExactly65536CharactersIsDelivered) {
  app::WorkerSession& gui = session();
  ASSERT_TRUE(gui.start(config({{{"op", "sized"}, {"chars", 65536}}, {{"op", "emit"}, {"event", "after"}}}), "keep"));
  const core::Json sized = next_message();
  EXPECT_EQ(sized["event"], "sized");
  EXPECT_EQ(next_message(), (core::Json{{"event", "after"}}));
  expect_exit(0, false);
}

TEST_F(Channel, EventLineOfOneCharacterMoreEndsTheChannel) {
  app::WorkerSession& gui = session();
  ASSERT_TRUE(gui.start(
      config({{{"op", "sized"}, {"chars", 65537}}, {{"op", "emit"}, {"event", "after"}}, {{"op", "wait_stop"}}}),
      "keep"));
  GuiEvent error = next();
  EXPECT_EQ(error.first, "worker_error");
  EXPECT_EQ(error.second, (core::Json{{"code", "engine_error"}}));
  expect_exit(0, false);  // the worker saw its channel close and ended its run
}

TEST_F(Channel, WorkerThatNeverSaysHelloIsReported) {
  mode("sleep");
  app::WorkerSessionLimits limits;
  limits.handshake_seconds = 0.6;
  limits.exit_wait_seconds = 0.3;
  app::WorkerSession& gui = session(limits);
  ASSERT_TRUE(gui.start(config({}), "keep"));
  GuiEvent error = next();
  EXPECT_EQ(error.first, "worker_error");
  expect_exit(1, false, true);  // terminated after the exit wait, its input released

  // With a stop asked for, the same ending posts no "worker_error".
  ASSERT_TRUE(gui.start(config({}), "keep"));
  gui.stop();
  expect_exit(1, true, true);
}

TEST_F(Channel, WatchdogTerminatesAWorkerThatIgnoresItsStop) {
  app::WorkerSessionLimits limits;
  limits.stop_watchdog_seconds = 0.5;
  app::WorkerSession& gui = session(limits);
  ASSERT_TRUE(gui.start(config({{{"op", "emit"}, {"event", "started"}}, {{"op", "hang"}}}), "keep"));
  EXPECT_EQ(next_message(), (core::Json{{"event", "started"}}));
  gui.stop();
  expect_exit(1, true, true);
}

struct ExitCase {
  const char* name;
  const char* mode;
  core::Json config;
  std::string fish_action;
  bool worker_error;
  int code;
  const char* logged;  // text worker_error.log must hold; nullptr: no such file
};

TEST_F(Channel, ExitStatuses) {
  const std::vector<ExitCase> cases = {
      {"engine fails", "", config({{{"op", "throw"}}}), "keep", false, 1, "scripted engine failure"},
      {"engine refuses its arguments", "", config({{{"op", "usage"}}}), "keep", false, 2, nullptr},
      {"fish action not keep or release", "", config({}), "Keep", false, 2, nullptr},
      {"config without line_lock_meters", "", core::Json::object(), "keep", false, 1, "line_lock_meters"},
      {"worker refuses its environment", "refuse", config({}), "keep", true, 2, nullptr},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(data_folder());
    mode(c.mode);
    app::WorkerSession& gui = session();
    ASSERT_TRUE(gui.start(c.config, c.fish_action));
    if (c.worker_error) {
      EXPECT_EQ(next().first, "worker_error");
    }
    expect_exit(c.code, false);
    const std::filesystem::path log = data_folder() / "worker_error.log";
    ASSERT_EQ(std::filesystem::exists(log), c.logged != nullptr);
    if (c.logged != nullptr) {
      EXPECT_NE(read_text(log).find(c.logged), std::string::npos) << read_text(log);
    }
  }
}

TEST_F(Channel, EngineFailureIsAppendedToWorkerErrorLog) {
  app::WorkerSession& gui = session();
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(gui.start(config({{{"op", "throw"}}}), "keep"));
    expect_exit(1, false);
  }
  const std::string log = read_text(data_folder() / "worker_error.log");
  const std::string line = "RuntimeError: scripted engine failure\r\n";
  const auto first = log.find(line);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find(line, first + 1), std::string::npos) << "one block per failed worker, appended";
  EXPECT_EQ(log.find("\n"), log.find("\r\n") + 1) << "CR LF line ends";
}

TEST_F(Channel, WorkerStartedFromAShellIsRefused) {
  platform::LoopbackListener listener(1);
  platform::SpawnRequest request;
  request.program = "/bin/sh";
  // The shell is the worker's parent; the variables name it correctly, yet it is not this program.
  request.arguments = {"-c", "QUORVA_GUI_PARENT=$$ \"$0\" --worker; exit $?", platform::process_executable().string()};
  request.environment = {{app::kTokenVariable, std::string(43, 'T')},
                         {app::kPortVariable, std::to_string(listener.port())}};
  std::unique_ptr<platform::Process> shell = platform::Process::spawn(request);
  const std::optional<int> status = shell->wait(kBound);
  if (!status) shell->terminate();
  EXPECT_EQ(status, 2);
  EXPECT_FALSE(listener.accept(0.0).has_value()) << "a refused worker never connects";
}

// The GUI played by hand: this executable started as the worker of a listener the test owns, so
// the bytes of the boot line, and what comes in the same write, are the test's own.
struct HandPlayedCase {
  const char* name;
  std::string gui_sends;  // sent in one write right after the hello line
  bool gui_closes;        // the GUI ends its side after sending
  int code;
  std::vector<std::string> events;  // "event" of each event line, "stopped" with its reason
};

// A boot line of exactly `chars` characters (line end not included) whose run emits "ran".
std::string boot_of_length(std::size_t chars) {
  core::Json config{{"line_lock_meters", 3.0}, {"script", {{{"op", "emit"}, {"event", "ran"}}}}, {"pad", ""}};
  const std::size_t bare = core::dumps(core::Json{{"config", config}, {"fish_action", "keep"}}).size();
  config["pad"] = std::string(chars - bare, 'p');
  return core::dumps(core::Json{{"config", config}, {"fish_action", "keep"}});
}

TEST_F(Channel, WorkerStartUpAgainstAHandPlayedGui) {
  const std::string wait_stop_boot =
      core::dumps(core::Json{{"config", config({{{"op", "wait_stop"}}})}, {"fish_action", "keep"}});
  const std::vector<HandPlayedCase> cases = {
      {"a stop in the same write as the boot line is not lost",
       wait_stop_boot + "\n{\"command\": \"stop\", \"source\": \"telegram\"}\n",
       false,
       0,
       {"stopped telegram"}},
      {"boot line of 32768 characters", boot_of_length(32768) + "\n", false, 0, {"ran"}},
      {"boot line of 32769 characters is cut and fails", boot_of_length(32769) + "\n", false, 1, {}},
      {"boot line that is a JSON array", "[1, 2]\n", false, 1, {}},
      {"GUI closes before the boot line", "", true, 1, {}},
  };
  const std::string token(43, 'T');
  for (const HandPlayedCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::LoopbackListener listener(1);
    platform::SpawnRequest request;
    request.program = platform::process_executable();
    request.arguments = {"--worker"};
    request.environment = {{app::kTokenVariable, token},
                           {app::kPortVariable, std::to_string(listener.port())},
                           {app::kParentVariable, std::to_string(platform::current_process_id())}};
    std::unique_ptr<platform::Process> worker = platform::Process::spawn(request);
    std::optional<platform::Socket> accepted = listener.accept(kBound);
    ASSERT_TRUE(accepted.has_value());
    auto gui = std::make_shared<platform::Socket>(std::move(*accepted));
    gui->set_timeout(kBound);
    std::string hello;
    char byte = 0;
    while ((hello.empty() || hello.back() != '\n') && gui->recv_some(&byte, 1) == 1) hello += byte;
    EXPECT_EQ(hello, "{\"token\": \"" + token + "\"}\r\n");

    gui->send_all(c.gui_sends);
    if (c.gui_closes) ::shutdown(gui->fd(), SHUT_WR);
    std::vector<std::string> events;
    const std::unique_ptr<app::LineReader> lines = app::socket_line_reader(gui);
    for (std::string line; !(line = lines->read_line(app::kEventLineLimit, app::LineLimit::refuse)).empty();) {
      const core::Json event = core::loads(line);
      const std::string reason = event.value("reason", "");
      events.push_back(event.value("event", "") + (reason.empty() ? "" : " " + reason));
    }
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(worker->wait(kBound), c.code);
    worker->terminate();
  }
}

TEST_F(Channel, SlowImpostorConnectionsAreDropped) {
  mode("impostors");
  app::WorkerSession& gui = session();
  ASSERT_TRUE(gui.start(config({{{"op", "impostors"}}}), "keep"));
  const core::Json results = next_message();
  EXPECT_EQ(results["wrong_token"], "dropped");
  EXPECT_EQ(results["missing_token"], "dropped");
  EXPECT_EQ(results["not_json"], "dropped");
  EXPECT_EQ(results["array"], "dropped");
  // The silent one does not hold the real worker up: it is dropped, unanswered, once the worker
  // is taken.
  EXPECT_GE(results["silent_seconds"].get<double>(), 0.0);
  EXPECT_LT(results["silent_seconds"].get<double>(), 1.5);
  expect_exit(0, false);
}

TEST_F(Channel, TermOrInterruptStopsTheRunInOrder) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    app::WorkerSession& gui = session();
    ASSERT_TRUE(gui.start(config({{{"op", "raise"}, {"signal", signal}}, {{"op", "wait_stop"}}}), "keep"));
    EXPECT_EQ(next_message(), (core::Json{{"event", "stopped"}, {"reason", "stop"}}));
    expect_exit(0, false);
  }
}

TEST_F(Channel, SlowRunThatIgnoresATermIsEndedByItAfterTheLimit) {
  app::WorkerSession& gui = session();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(gui.start(config({{{"op", "raise"}, {"signal", SIGTERM}}, {{"op", "hang"}}}), "keep"));
  expect_exit(128 + SIGTERM, false, true);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(seconds, 4.5);
  EXPECT_LT(seconds, 10.0);
}

TEST_F(Channel, SlowDripImpostorsAheadOfTheWorkerAreDroppedAfterTwoSeconds) {
  for (const auto& [drip_mode, count] : std::vector<std::pair<const char*, std::size_t>>{{"drip1", 1}, {"drip5", 5}}) {
    SCOPED_TRACE(drip_mode);
    mode(drip_mode);
    app::WorkerSession& gui = session();
    ASSERT_TRUE(gui.start(config({{{"op", "emit"}, {"event", "started"}}, {{"op", "drips"}}}), "keep"));
    EXPECT_EQ(next_message(), (core::Json{{"event", "started"}}));
    const core::Json seconds = next_message().value("dropped_after", core::Json::array());
    ASSERT_EQ(seconds.size(), count);
    for (const core::Json& dropped_after : seconds) {
      EXPECT_GE(dropped_after.get<double>(), 1.9) << "one byte every 1.5 s: the line's 2 s run out";
      EXPECT_LT(dropped_after.get<double>(), 2.5) << "dropped before the worker connected";
    }
    expect_exit(0, false);
  }
}

TEST_F(Channel, WorkerKilledWhileAnImpostorIsReadIsReportedAtOnce) {
  const std::filesystem::path death_file = data_root_.path() / "death";
  test_support::ScopedEnv death{channel_test::kDeathFileVariable, death_file.string()};
  mode("drip_then_die");
  app::WorkerSession& gui = session();
  ASSERT_TRUE(gui.start(config({}), "keep"));
  EXPECT_EQ(next().first, "worker_error");
  GuiEvent exit = next();
  const auto reported = std::chrono::steady_clock::now().time_since_epoch().count();
  EXPECT_EQ(exit.first, "worker_exit");
  EXPECT_EQ(exit.second, (core::Json{{"code", 128 + 9}, {"requested", false}}));
  EXPECT_EQ(releases_.load(), 1) << "the killed worker's input released once";
  const double seconds = static_cast<double>(reported - std::stoll(read_text(death_file))) * 1e-9;
  EXPECT_LT(seconds, 0.5) << "from the worker's death to its worker_exit";
  std::printf("worker death reported after %.3f s\n", seconds);
}

}  // namespace
