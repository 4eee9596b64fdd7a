// The worker fishes the simulated game under a private Xvfb, started by the real worker session:
// real capture, recognition, timing, control, XTest input and sealed reports, judged by the game.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/run/engine_constants.h"
#include "fishing_world.h"
#include "platform/files.h"
#include "run_checks.h"
#include "run_figures.h"
#include "support/x_display.h"

namespace e2e {
namespace {

constexpr int kCycles = 10;
constexpr double kCyclesSeconds = 240.0;  // bound for the cycles of one client size
constexpr double kExitSeconds = 30.0;

// A window of the test that takes the keyboard focus from the game, as another program would.
class FocusThief {
 public:
  explicit FocusThief(const std::string& display) : display_(test_support::open_display(display)) {
    Display* d = display_.get();
    window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 100, 100, 400, 300, 0, 0, 0xFFFFFF);
    XSelectInput(d, window_, StructureNotifyMask);
    XMapRaised(d, window_);
    XEvent e;
    do XNextEvent(d, &e);
    while (e.type != MapNotify);
    XSetInputFocus(d, window_, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
  }
  ~FocusThief() { XDestroyWindow(display_.get(), window_); }
  FocusThief(const FocusThief&) = delete;
  FocusThief& operator=(const FocusThief&) = delete;

 private:
  platform::x11::UniqueDisplay display_;
  Window window_ = 0;
};

std::vector<std::string> states_of(const FishingWorld& world) {
  std::vector<std::string> states;
  for (const core::Json& e : world.worker_events())
    if (e.value("event", "") == "state") states.push_back(e.value("state", ""));
  return states;
}

void expect_event_order(const FishingWorld& world) {
  const std::vector<std::string> names = world.worker_event_names();
  const std::vector<std::string> states = states_of(world);
  ASSERT_GE(states.size(), 2u);
  EXPECT_EQ(states[0], "waiting");
  EXPECT_EQ(states[1], "active");
  bool active = false, reel_seen = false;
  int attempts = 0, outcomes = 0;
  for (const core::Json& e : world.worker_events()) {
    const std::string name = e.value("event", "");
    if (name == "state" && e.value("state", "") == "active") active = true;
    if (name == "phase") {
      EXPECT_TRUE(active) << "a phase before the run became active";
      if (e.value("phase", "") == "reel") reel_seen = true;
    }
    if (name == "attempt") ++attempts;
    if (name == "outcome") {
      EXPECT_LE(++outcomes, attempts) << "an outcome without its attempt";
    }
    if (name == "result") {
      EXPECT_TRUE(reel_seen) << "a result without a reel phase before it";
      reel_seen = false;
    }
  }
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back(), "stopped");
}

bool is_session(const std::string& text) {
  return text.size() == 32 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Every "result" names its catch after the action: "<session>:1", ":2", ... of one session, then
// the title as read ("species", "kg", "name_score").
void expect_catch_ids(const FishingWorld& world) {
  const std::vector<std::string> keys = {"event", "action", "catch_id", "species", "kg", "name_score"};
  std::string session;
  int number = 0;
  for (const core::Json& result : events_named(world, "result")) {
    std::vector<std::string> names;
    for (const auto& [key, value] : result.items()) names.push_back(key);
    EXPECT_EQ(names, keys) << result.dump();
    const std::string id = result.value("catch_id", "");
    const std::size_t colon = id.find(':');
    ASSERT_NE(colon, std::string::npos) << id;
    if (session.empty()) session = id.substr(0, colon);
    EXPECT_TRUE(is_session(session)) << id;
    EXPECT_EQ(id, session + ":" + std::to_string(++number));
  }
}

struct ClientSize {
  int width;
  int height;
  std::uint64_t seed;
  std::string name;
  std::vector<std::string> game_arguments = {};
  bool catch_rate_kept = true;  // false: the catch rate is a figure, not a condition
};

void PrintTo(const ClientSize& size, std::ostream* out) {
  *out << size.width << "x" << size.height << " seed " << size.seed;
  for (const std::string& argument : size.game_arguments) *out << " " << argument;
}

// Waves faster than the game's default 200-320 px/s with a narrower hook tolerance: the case
// where the latency from the picture to the press decides the catch. The catch rate then follows
// the machine's load (the game's own frames come late on a busy machine), so it is quoted only.
const std::vector<std::string> kFastWaves = {"--wave-speed-min", "300", "--wave-speed-max", "500",
                                             "--hook-tolerance", "15"};

class FishingEndToEnd : public ::testing::TestWithParam<ClientSize> {};

TEST_P(FishingEndToEnd, CatchesFishUntilStopped) {
  QF_REQUIRE_XVFB();
  const ClientSize size = GetParam();
  FishingWorld world(WorldOptions{
      .width = size.width, .height = size.height, .seed = size.seed, .game_arguments = size.game_arguments});
  world.start_worker();

  ASSERT_TRUE(world.run_until([&] { return world.game().cycles() >= kCycles; }, kCyclesSeconds))
      << "the game ended " << world.game().cycles() << " cycles; worker events: " << world.worker_events().size();
  world.stop_worker();
  ASSERT_TRUE(world.run_until([&] { return world.worker_exit().has_value(); }, kExitSeconds));
  EXPECT_EQ(*world.worker_exit(), (core::Json{{"code", 0}, {"requested", true}}));
  EXPECT_TRUE(world.other_gui_events().empty());

  world.game().poll();
  const RunFigures figures = run_figures(world.game(), world.data_folder());
  std::printf("[ FIGURES  ] %s %s\n", size.name.c_str(), figures.text().c_str());
  RecordProperty("figures", figures.text());
  if (size.catch_rate_kept) EXPECT_GE(figures.catch_rate(), 0.9) << figures.text();
  EXPECT_EQ(figures.presses_timed, static_cast<int>(world.game().named("hook").size()))
      << "every hook the game judged is found with its press and the frame the worker grabbed";

  expect_event_order(world);
  int results = 0;
  for (const std::string& name : world.worker_event_names()) results += name == "result" ? 1 : 0;
  EXPECT_EQ(results, static_cast<int>(world.game().named("choice").size())) << "one result per answered dialog";
  expect_catch_ids(world);

  int locked_at_target = 0;
  for (const core::Json& lock : world.game().named("line_lock")) {
    const double meters = lock.value("meters", 0.0);
    if (meters >= 1.5 && meters <= 1.6) ++locked_at_target;
  }
  EXPECT_GE(locked_at_target * 2, world.game().cycles()) << "the line is locked by R at 1.5 m in most cycles";

  EXPECT_EQ(left_held(world.game()), std::vector<std::string>{}) << "every key and button is let go";

  EXPECT_FALSE(sealed_files(world.data_folder()).empty());
  const std::vector<core::Json> diagnostics = sealed_diagnostics(world.data_folder());
  EXPECT_FALSE(diagnostics.empty()) << "the sealed diagnostics open with the development key";
  EXPECT_EQ(figures.hook_clicks, static_cast<int>(world.game().named("hook").size()));

  // With the sealed install the plain engine log keeps the version but no tuning values.
  const std::string engine_log = platform::read_file(world.data_folder() / engine::kEngineLogName);
  EXPECT_NE(engine_log.find("SESSION version=0.18.4 (protected diagnostics)"), std::string::npos);
  EXPECT_NE(engine_log.find("Input attempt recorded in protected diagnostics"), std::string::npos);
  EXPECT_EQ(engine_log.find("config="), std::string::npos);
  EXPECT_EQ(engine_log.find("timing="), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(ClientSizes, FishingEndToEnd,
                         ::testing::Values(ClientSize{1920, 1080, 11, "1920x1080"},
                                           ClientSize{1280, 720, 12, "1280x720"},
                                           ClientSize{2560, 1440, 13, "2560x1440"},
                                           ClientSize{1280, 720, 18, "1280x720_fast_waves", kFastWaves, false}),
                         [](const ::testing::TestParamInfo<ClientSize>& info) { return info.param.name; });

// With the bag transfer off, every dialog that shows the full inventory is answered by releasing
// the fish and reported once as "bag_full".
TEST(FishingEndToEndFullInventory, EachFullDialogIsReportedWithTheBagOff) {
  QF_REQUIRE_XVFB();
  FishingWorld world(WorldOptions{.width = 1280, .height = 720, .seed = 17, .game_arguments = {"--inventory-full"}});
  world.start_worker();
  ASSERT_TRUE(world.run_until([&] { return world.game().named("choice").size() >= 2; }, kCyclesSeconds));
  world.stop_worker();
  ASSERT_TRUE(world.run_until([&] { return world.worker_exit().has_value(); }, kExitSeconds));
  EXPECT_EQ(*world.worker_exit(), (core::Json{{"code", 0}, {"requested", true}}));

  const std::vector<core::Json> choices = world.game().named("choice");
  for (const core::Json& choice : choices) EXPECT_EQ(choice.value("button", ""), "release");
  const std::vector<core::Json> full = events_named(world, "bag_full");
  EXPECT_EQ(full.size(), choices.size()) << "one report per full dialog";
  for (const core::Json& e : full)
    EXPECT_EQ(e, (core::Json{{"event", "bag_full"}, {"moved", 0}, {"reason", "inventory_full"}}));
  for (const core::Json& result : events_named(world, "result")) EXPECT_EQ(result.value("action", ""), "release");
  expect_catch_ids(world);
  EXPECT_EQ(left_held(world.game()), std::vector<std::string>{});
}

TEST(FishingEndToEndFocus, AnotherWindowInFrontPausesAndEndsTheRun) {
  QF_REQUIRE_XVFB();
  FishingWorld world(WorldOptions{.width = 1280, .height = 720, .seed = 13});
  world.start_worker();
  ASSERT_TRUE(world.run_until(
      [&] {
        const std::vector<std::string> states = states_of(world);
        return std::find(states.begin(), states.end(), "active") != states.end();
      },
      kExitSeconds));
  const FocusThief thief(world.display());
  ASSERT_TRUE(world.run_until([&] { return world.worker_exit().has_value(); }, kExitSeconds));

  EXPECT_EQ(states_of(world), (std::vector<std::string>{"waiting", "active", "paused"}));
  ASSERT_FALSE(world.worker_events().empty());
  EXPECT_EQ(world.worker_events().back().value("event", ""), "stopped");
  EXPECT_EQ(*world.worker_exit(), (core::Json{{"code", 0}, {"requested", false}}));
  EXPECT_EQ(left_held(world.game()), std::vector<std::string>{});
}

// Whether the display's pointer shows any button down.
bool pointer_button_down(const std::string& display) {
  const platform::x11::UniqueDisplay owned = test_support::open_display(display);
  Display* x = owned.get();
  Window root = 0, child = 0;
  int root_x = 0, root_y = 0, x_in = 0, y_in = 0;
  unsigned int mask = 0;
  XQueryPointer(x, DefaultRootWindow(x), &root, &child, &root_x, &root_y, &x_in, &y_in, &mask);
  return (mask & (Button1Mask | Button2Mask | Button3Mask)) != 0;
}

std::string game_stage(const GameLog& game) {
  const std::vector<core::Json> states = game.named("state");
  return states.empty() ? std::string() : states.back().value("state", "");
}

TEST(FishingEndToEndKill, WorkerKilledWhileReelingHasItsButtonReleased) {
  QF_REQUIRE_XVFB();
  FishingWorld world(WorldOptions{.width = 1280, .height = 720, .seed = 14});
  world.start_worker();
  const auto holding_in_reel = [&] {
    const std::vector<std::string> held = left_held(world.game());
    return game_stage(world.game()) == "reel" && std::find(held.begin(), held.end(), "button 1") != held.end();
  };
  ASSERT_TRUE(world.run_until(holding_in_reel, 120.0)) << "the worker never held the button in the reel";
  ASSERT_TRUE(world.signal_worker(SIGKILL));
  const auto killed = std::chrono::steady_clock::now();
  ASSERT_TRUE(world.run_until([&] { return left_held(world.game()).empty(); }, 5.0));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
  std::printf("button released %.3f s after the kill\n", seconds);
  EXPECT_LT(seconds, 0.5);
  EXPECT_FALSE(pointer_button_down(world.display()));
  ASSERT_TRUE(world.run_until([&] { return world.worker_exit().has_value(); }, kExitSeconds));
  EXPECT_EQ(*world.worker_exit(), (core::Json{{"code", 128 + SIGKILL}, {"requested", false}}));
}

TEST(FishingEndToEndKill, WorkerKilledSoonAfterItsSessionFolderLeavesOnlyFilesThatOpen) {
  QF_REQUIRE_XVFB();
  FishingWorld world(WorldOptions{.width = 1280, .height = 720, .seed = 15});
  world.start_worker();
  const std::filesystem::path reports = world.data_folder() / "reports";
  const auto session_folder = [&] {
    if (!std::filesystem::exists(reports)) return false;
    for (const auto& entry : std::filesystem::directory_iterator(reports))
      if (entry.is_directory()) return true;
    return false;
  };
  ASSERT_TRUE(world.run_until(session_folder, kExitSeconds));
  world.run_until([] { return false; }, 1.0);
  ASSERT_TRUE(world.signal_worker(SIGKILL));
  ASSERT_TRUE(world.run_until([&] { return world.worker_exit().has_value(); }, kExitSeconds));
  const std::vector<std::filesystem::path> files = sealed_files(world.data_folder());
  EXPECT_FALSE(files.empty());
  for (const std::filesystem::path& file : files) EXPECT_NO_THROW(open_sealed(file)) << file;
  std::printf("%zu sealed files left by the killed worker\n", files.size());
}

TEST(FishingEndToEndKill, TermStopsTheRunInOrder) {
  QF_REQUIRE_XVFB();
  FishingWorld world(WorldOptions{.width = 1280, .height = 720, .seed = 16});
  world.start_worker();
  ASSERT_TRUE(world.run_until([&] { return game_stage(world.game()) == "reel"; }, 120.0));
  ASSERT_TRUE(world.signal_worker(SIGTERM));
  ASSERT_TRUE(world.run_until([&] { return world.worker_exit().has_value(); }, kExitSeconds));
  ASSERT_FALSE(world.worker_events().empty());
  EXPECT_EQ(world.worker_events().back().value("event", ""), "stopped");
  bool stopped_by_term = false;  // the input's stop is recorded with the stop reason as its source
  for (const core::Json& record : sealed_diagnostics(world.data_folder())) {
    const std::string text = record.dump();
    if (text.find("\"stopped\"") != std::string::npos && text.find("\"source\":\"stop\"") != std::string::npos)
      stopped_by_term = true;
  }
  EXPECT_TRUE(stopped_by_term);
  EXPECT_EQ(*world.worker_exit(), (core::Json{{"code", 0}, {"requested", false}}));
  EXPECT_EQ(left_held(world.game()), std::vector<std::string>{});
  EXPECT_FALSE(pointer_button_down(world.display()));
}

}  // namespace
}  // namespace e2e
