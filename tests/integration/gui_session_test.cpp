// The window with a real WorkerSession, offscreen. The session starts this test executable as its
// worker ("--worker" is handled first in main), whose engine follows the script named in
// QF_GUI_TEST_SCRIPT: "fish" reports a run and ends at its stop, "flood" reports phases until it
// is stopped or killed.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string_view>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>

#include "app/desktop_stats.h"
#include "app/engine_context.h"
#include "app/program_entry.h"
#include "app/worker_session.h"
#include "core/run_channel.h"
#include "core/threads.h"
#include "support/test_env.h"
#include "unit/gui/recording_window.h"

namespace {

constexpr const char* kScriptVariable = "QF_GUI_TEST_SCRIPT";
constexpr double kBound = 10.0;  // no worker step waits longer

void scripted_engine(app::EngineContext& context) {
  core::RunChannel& channel = context.channel;
  const std::string_view script = std::getenv(kScriptVariable) != nullptr ? std::getenv(kScriptVariable) : "";
  channel.emit("pid", core::Json{{"pid", static_cast<long long>(::getpid())}});
  channel.emit("state", core::Json{{"state", "active"}});
  if (script == "flood") {
    for (long long i = 0; i < 1000000 && !channel.stop().is_set(); ++i) {
      channel.emit("phase", core::Json{{"phase", i % 2 == 0 ? "hook" : "reel"}, {"stale", false}});
    }
    return;
  }
  channel.emit("phase", core::Json{{"phase", "hook"}, {"stale", false}});
  channel.emit("attempt", core::Json::object());
  channel.stop().wait(kBound);
  const auto reason = channel.stop_reason();
  channel.emit("stopped", core::Json{{"reason", reason ? core::Json(*reason) : core::Json(nullptr)}});
}

int worker_role(int argc, char** argv) {
  app::WorkerServices services;
  services.install = [] {};
  services.side_task_host = [](const core::Json&, core::RunChannel&, const core::Json&) -> app::EventObserver {
    return [](const std::string&, const core::Json&) {};
  };
  services.engine = scripted_engine;
  return app::program_main(std::vector<std::string>(argv, argv + argc), services, {});
}

// Records whether a worker ran at each close request.
class ClosingWindow final : public gui::RecordingWindow {
 public:
  using RecordingWindow::RecordingWindow;
  void cancel_update() override { worker_at_close.push_back(worker->running()); }
  std::vector<bool> worker_at_close;
};

// The window fixture with a real session whose worker messages are also kept here.
struct SessionFixture : test_support::WindowFixture {
  explicit SessionFixture(const char* script) : script_(kScriptVariable, script) {}

  ClosingWindow& make() {
    gui::WindowServices made = services(false);
    made.make_worker = [this](gui::EmitFn post) {
      return std::make_unique<app::WorkerSession>(
          [this, post](const std::string& name, const core::Json& data) {
            if (name == "worker_event") {
              std::lock_guard lock(mutex_);
              messages_.push_back(data.value("message", core::Json::object()));
            }
            post(name, data);
          },
          app::WorkerSessionLimits{}, [] {});
    };
    auto made_window = std::make_unique<ClosingWindow>(std::move(made));
    closing_window = made_window.get();
    window = std::move(made_window);
    return *closing_window;
  }

  // The first worker message of that kind, or null.
  core::Json message(std::string_view kind) {
    std::lock_guard lock(mutex_);
    for (const core::Json& message : messages_) {
      if (message.value("event", "") == kind) return message;
    }
    return nullptr;
  }
  std::vector<core::Json> messages(std::string_view kind) {
    std::lock_guard lock(mutex_);
    std::vector<core::Json> found;
    for (const core::Json& message : messages_) {
      if (message.value("event", "") == kind) found.push_back(message);
    }
    return found;
  }

  ClosingWindow* closing_window = nullptr;

 private:
  test_support::ScopedEnv script_;
  std::mutex mutex_;
  std::vector<core::Json> messages_;
};

// Runs the GUI thread's events until `done` holds; the window's 50 ms tick keeps events coming,
// and the session's own time limits end every worker, so no wall-clock bound is needed here.
template <class Done>
void run_events_until(Done done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

bool process_gone(long long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0; }

const core::Json kHotkey{{"keys", {90}}};

TEST(GuiSession, TheHotkeyStartsAndStopsARealWorker) {
  SessionFixture fx("fish");
  ClosingWindow& window = fx.make();
  window.emit("hotkey", kHotkey);
  EXPECT_EQ(window.state, "waiting");
  run_events_until([&] { return window.state == "active" && window.stats->values()["attempts"] == 1; });
  window.emit("hotkey", kHotkey);
  EXPECT_EQ(window.state, "stopping");
  run_events_until([&] { return window.state == "ready"; });
  EXPECT_EQ(fx.message("stopped")["reason"], "hotkey");
  EXPECT_FALSE(window.worker->running());
  EXPECT_FALSE(window.want_running);
  EXPECT_TRUE(window.notices.empty());
}

TEST(GuiSession, ClosingMidRunStopsTheWorkerOnceAndClosesAtTheNextRetry) {
  SessionFixture fx("fish");
  ClosingWindow& window = fx.make();
  window.show();
  window.emit("hotkey", kHotkey);
  run_events_until([&] { return window.state == "active"; });
  EXPECT_FALSE(window.close());
  run_events_until([&] { return !window.isVisible(); });
  EXPECT_EQ(fx.messages("stopped"), (std::vector<core::Json>{{{"event", "stopped"}, {"reason", "gui_close"}}}));
  ASSERT_GE(window.worker_at_close.size(), 2u);
  EXPECT_FALSE(window.worker_at_close.back()) << "the accepted request";
  for (std::size_t i = 0; i + 1 < window.worker_at_close.size(); ++i) EXPECT_TRUE(window.worker_at_close[i]) << i;
  EXPECT_TRUE(fx.prefs_stored());
}

TEST(GuiSession, DestroyingTheWindowDuringAFloodLeavesNoWorkerAndNoLateEvent) {
  SessionFixture fx("flood");
  ClosingWindow& window = fx.make();
  window.emit("hotkey", kHotkey);
  run_events_until([&] { return window.state == "active" && fx.messages("phase").size() > 200; });
  const long long pid = fx.message("pid")["pid"].get<long long>();
  fx.window.reset();  // terminates the worker and joins the session before the window's QObject dies
  EXPECT_TRUE(process_gone(pid));
  const std::size_t seen = fx.messages("phase").size();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(fx.messages("phase").size(), seen) << "nothing is posted once the window is gone";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "--worker") return worker_role(argc, argv);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
