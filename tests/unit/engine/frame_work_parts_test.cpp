// The small parts of an active iteration: the guarded hook wait on a scripted clock, the
// performance period, the status text and the notice throttle.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/json.h"
#include "core/log.h"
#include "core/pyjson.h"
#include "engine/frame/hook_sequence.h"
#include "engine/frame/perf_window.h"
#include "engine/frame/status_text.h"
#include "engine/input/windows_input.h"
#include "support/fake_desktop.h"
#include "support/fake_input_injector.h"
#include "support/fake_key_state.h"
#include "support/fake_processes.h"

namespace engine {
namespace {

using core::Json;

constexpr platform::WindowId kGame = 0x400001;

struct InputFixture {
  InputFixture() {
    desktop.add_window(kGame, 1234, platform::Box{0, 0, 1920, 1080});
    desktop.set_foreground(kGame);
    processes.set_image(1234, "NG_Client_GameProcess.exe");
    mouse.hwnd = kGame;
  }
  test_support::FakeDesktop desktop;
  test_support::FakeInputInjector injector;
  test_support::FakeKeyState keys;
  test_support::FakeProcesses processes;
  core::FakeClock clock{1000.0};
  core::Logger log{"test"};
  WindowsInput mouse{UserAccess{desktop, injector, keys}, KernelAccess{processes}, clock, log,
                     WindowsInput::Options{false}};
};

TEST(HookSequence, PressesAtThePlannedMomentAfterPollsOfAtMostTwoMilliseconds) {
  InputFixture f;
  std::vector<double> tests;
  const auto guard = [&] {
    tests.push_back(f.clock.now());
    return true;
  };
  const std::optional<Json> timing = perform_hook_sequence(f.mouse, 1000.0075, guard, f.clock);
  ASSERT_TRUE(timing);
  EXPECT_EQ(core::dumps(*timing),
            "{\"click_late_ms\": 0.0, \"wheel_pulses\": 0, \"click_pulses\": 1, \"click_hold_ms\": 80.0}");
  ASSERT_EQ(tests.size(), 5u);  // 0, 2, 4, 6, 7.5 ms
  for (std::size_t i = 1; i < tests.size(); ++i) EXPECT_LE(tests[i] - tests[i - 1], 0.002 + 1e-12);
  EXPECT_EQ(f.injector.events(), (std::vector<std::string>{"left down"}));
}

TEST(HookSequence, AMomentAlreadyPassedNeedsOneGuardTestAndRecordsTheLateness) {
  InputFixture f;
  int tests = 0;
  const std::optional<Json> timing = perform_hook_sequence(
      f.mouse, 1000.0 - 0.0123456, [&] { return ++tests > 0; }, f.clock);
  ASSERT_TRUE(timing);
  EXPECT_EQ(tests, 1);
  EXPECT_EQ((*timing)["click_late_ms"], 12.35);
}

TEST(HookSequence, AFailingGuardCancelsWithinOnePollAndLetsTheButtonUp) {
  InputFixture f;
  ASSERT_TRUE(f.mouse.set_left(true));
  const double fails_at = 1000.0031;
  double cancelled_at = 0.0;
  const auto guard = [&] {
    const bool ok = f.clock.now() < fails_at;
    if (!ok && cancelled_at == 0.0) cancelled_at = f.clock.now();
    return ok;
  };
  EXPECT_FALSE(perform_hook_sequence(f.mouse, 1000.05, guard, f.clock));
  EXPECT_GE(cancelled_at, fails_at);
  EXPECT_LE(cancelled_at, fails_at + 0.002);
  EXPECT_FALSE(f.mouse.held());
  EXPECT_EQ(f.injector.events(), (std::vector<std::string>{"left down", "left up"}));
}

TEST(HookSequence, ARefusedPressGivesNothing) {
  InputFixture f;
  f.desktop.set_foreground(0x600001);  // the input object's own guard refuses
  EXPECT_FALSE(perform_hook_sequence(
      f.mouse, 1000.0, [] { return true; }, f.clock));
  EXPECT_TRUE(f.injector.events().empty());
}

TEST(PerfWindow, ThreeHundredFramesOverFiveSecondsMakeSixtyPerSecond) {
  PerfWindow window(100.0);
  std::optional<PerfFigures> figures;
  for (int i = 1; i <= 300; ++i) {
    ASSERT_FALSE(figures);
    // capture 1..3 ms, recognition 2 or 4 ms
    figures = window.frame(0.001 * (1 + i % 3), i % 2 == 0 ? 0.002 : 0.004, i == 300 ? 105.0 : 100.0 + i / 60.0);
  }
  ASSERT_TRUE(figures);
  EXPECT_EQ(figures->frames, 300);
  EXPECT_EQ(figures->fps, 60.0);
  EXPECT_NEAR(figures->capture_ms_p50, 2.0, 1e-9);
  EXPECT_NEAR(figures->vision_ms_p50, 3.0, 1e-9);  // the mean of the two middle values
  EXPECT_NEAR(figures->total_ms_p95, 7.0, 1e-9);
  EXPECT_EQ(figures->wave_updates, 0);
  EXPECT_EQ(figures->max_unchanged_ms, 0.0);
  // The next period starts at the closing frame.
  EXPECT_FALSE(window.frame(0.001, 0.001, 109.99));
  EXPECT_TRUE(window.frame(0.001, 0.001, 110.0));
}

TEST(PerfWindow, WaveCountersRestartWithEachPeriod) {
  PerfWindow window(0.0);
  window.wave(false, 0.0);
  window.wave(true, 0.0123456);
  window.wave(true, 0.004);
  const std::optional<PerfFigures> first = window.frame(0.001, 0.001, 5.0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->wave_updates, 1);
  EXPECT_EQ(first->wave_repeats, 2);
  EXPECT_EQ(first->max_unchanged_ms, 12.35);
  const std::optional<PerfFigures> second = window.frame(0.001, 0.001, 10.0);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->wave_repeats, 0);
  EXPECT_EQ(second->max_unchanged_ms, 0.0);
}

TEST(StatusText, TextsByPhaseWaveLineAndAge) {
  const Json peaks =
      Json::array({Json{{"large_wave", true}, {"shade_ok", false}, {"distance", -2.0}, {"apex_distance", 3.46}},
                   Json{{"large_wave", true}, {"shade_ok", false}, {"distance", 2.0}},
                   Json{{"large_wave", false}, {"distance", 0.5}}});
  const Json reason = Json{{"reason", "waiting_for_peak_window"}};
  struct Case {
    const char* name;
    vision::Detection d;
    bool shade;
    double target;
    const char* line;
    double age;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"cast", vision::Detection("cast", 0.9, 1, 1), false, 0, "", 0.01, "Жду белый прицел для заброса"},
      {"power", vision::Detection("cast_power", 0.9, 1, 1), false, 0, "", 0.01, "Жду зелёное кольцо для заброса"},
      {"unknown", vision::Detection(), false, 0, "", 0.01, "Ищу мини-игру — ЛКМ отпущена"},
      {"reel", vision::Detection("reel", 0.9, 1, 1, Json{{"progress", 0.5}}), false, 0, "", 0.01, "Вытягиваю рыбу"},
      {"reel empty", vision::Detection("reel", 0.9, 1, 1), false, 0, "", 0.01, "Рыбка не распознана — ЛКМ отпущена"},
      {"hook empty", vision::Detection("hook", 0.9, 1, 1), false, 3.0, "Леска", 0.01,
       "Жду вершину крупной волны: только ЛКМ"},
      {"nearest first", vision::Detection("hook", 0.9, 1, 1, Json{{"peaks", peaks}}), false, 0, "", 0.01,
       "Вершина крупной волны: +3.5px; waiting_for_peak_window"},
      {"shade", vision::Detection("hook", 0.9, 1, 1, Json{{"peaks", peaks}}), true, 0, "", 0.01,
       "Высокий пик есть; оттенок не подтверждён — пропускаю"},
      {"no peaks", vision::Detection("hook", 0.9, 1, 1, Json{{"wave_stamp", 1}}), true, 0, "", 0.01,
       "Жду вершину крупной волны: только ЛКМ"},
      {"line", vision::Detection("hook", 0.9, 1, 1, Json{{"peaks", peaks}}), true, 3.0, "Леска 2/50 м; цель 3 м", 0.01,
       "Высокий пик есть; оттенок не подтверждён — пропускаю | Леска 2/50 м; цель 3 м"},
      {"line off", vision::Detection("hook", 0.9, 1, 1, Json{{"wave_stamp", 1}}), false, 0, "Леска", 0.01,
       "Жду вершину крупной волны: только ЛКМ"},
      {"stale", vision::Detection("hook", 0.9, 1, 1, Json{{"peaks", peaks}}), false, 3.0, "Леска", 0.25,
       "Кадр устарел (250 мс) — ЛКМ отпущена"},
      {"stale half to even", vision::Detection("reel", 0.9, 1, 1), false, 0, "", 0.1125,
       "Кадр устарел (112 мс) — ЛКМ отпущена"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(status_message(StatusInputs{c.d, reason, c.shade, c.target, c.line, c.age, 0.1}), c.text);
  }
  // Without an apex distance the distance is shown, with its sign.
  const Json one = Json::array({Json{{"large_wave", true}, {"distance", -0.04}}});
  EXPECT_EQ(status_message(StatusInputs{vision::Detection("hook", 0.9, 1, 1, Json{{"peaks", one}}), reason, false, 0.0,
                                        "", 0.01, 0.1}),
            "Вершина крупной волны: -0.0px; waiting_for_peak_window");
}

TEST(NoticeThrottle, AtMostOneNoticePerTwoTenthsOfASecond) {
  NoticeThrottle throttle;
  // 0.45 - 0.25 is exactly the period in binary: not more than it.
  const std::vector<std::pair<double, bool>> starts = {
      {0.25, true}, {0.45, false}, {0.4500001, true}, {0.55, false}, {0.66, true}};
  for (const auto& [started, due] : starts) EXPECT_EQ(throttle.due(started), due) << started;
}

}  // namespace
}  // namespace engine
