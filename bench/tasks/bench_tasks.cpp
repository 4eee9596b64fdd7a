// The chores' costs: one pass of the trap play under Xvfb (the real grabber on the strip of a trap
// picture shown by the simulated game, the measurement and the pass's 2 ms sleep), the food and
// water sample, an offer poll in a 2560x1440 window, and the measurement of one strip.
// Run with --benchmark_repetitions=15 --benchmark_report_aggregates_only=true for median and p95.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "core/clock.h"
#include "core/json.h"
#include "core/log.h"
#include "engine/input/windows_input.h"
#include "platform/screen_grabber.h"
#include "scene/scene.h"
#include "support/bench_stats.h"
#include "support/fake_desktop.h"
#include "support/fake_input_injector.h"
#include "support/fake_key_state.h"
#include "support/fake_processes.h"
#include "support/fake_screen_grabber.h"
#include "support/test_env.h"
#include "support/xvfb.h"
#include "tasks/needs_care.h"
#include "tasks/offer_guard.h"
#include "tasks/trap_game.h"
#include "x11_harness.h"

namespace {

std::string display_name;

cv::Mat painted(const scene::Scene& s) { return scene::paint(s); }

scene::Scene trap_scene(cv::Size window) {
  scene::Scene s;
  s.trap = scene::TrapStrip{};
  s.noise_sigma = 3.0;
  s.window = window;
  return s;
}

// One pass of the play loop as it runs under Xvfb: grab and measure the strip, then sleep 2 ms.
void BM_TrapPassXvfb(benchmark::State& state) {
  test_support::TempFolder folder("qf-bench-trap");
  const std::string png = (folder.path() / "trap.png").string();
  cv::imwrite(png, painted(trap_scene({1280, 720})));
  x11_test::SimGame game(display_name, {.x = 100, .y = 50, .width = 1280, .height = 720, .image = png});
  auto screen = platform::make_screen_grabber({display_name});
  core::SteadyClock& clock = core::SteadyClock::instance();
  tasks::TrapGame trap(false, nullptr, clock);
  const platform::Box box{100, 50, 1280, 720};
  if (!tasks::measure(trap.grab(*screen, box)).present) state.SkipWithError("the trap is not on screen");
  for (auto _ : state) {
    benchmark::DoNotOptimize(tasks::measure(trap.grab(*screen, box)));
    clock.sleep(0.002);
  }
}

void BM_TrapMeasure(benchmark::State& state) {
  test_support::FakeScreenGrabber screen;
  screen.set_screen(painted(trap_scene({1920, 1080})));
  tasks::TrapGame trap(false, nullptr, core::SteadyClock::instance());
  const cv::Mat strip = trap.grab(screen, {0, 0, 1920, 1080}).clone();
  for (auto _ : state) benchmark::DoNotOptimize(tasks::measure(strip));
}

void BM_NeedsSample(benchmark::State& state) {
  test_support::FakeScreenGrabber screen;
  scene::Scene s;
  s.food_chip = scene::ChipLook::normal;
  s.water_chip = scene::ChipLook::normal;
  screen.set_screen(painted(s));
  core::Logger log("bench");
  tasks::NeedsCare care(core::Json{{"enabled", true}}, nullptr, log);
  double now = 0.0;
  for (auto _ : state) care.sample(screen, {0, 0, 1920, 1080}, now += 5.0);
}

// A poll that finds the prompt and scores its caps every time: the game window is unknown, so
// every confirming tap is refused and the sighting stays pending.
void BM_OfferPoll2560(benchmark::State& state) {
  test_support::FakeDesktop desktop;
  test_support::FakeInputInjector injector;
  test_support::FakeKeyState keys;
  test_support::FakeProcesses processes;
  core::FakeClock clock;
  core::Logger log("bench");
  engine::WindowsInput input({desktop, injector, keys}, {processes}, clock, log, {false});
  test_support::FakeScreenGrabber screen;
  scene::Scene s;
  s.offer.emplace();
  s.noise_sigma = 3.0;
  s.window = {2560, 1440};
  screen.set_screen(painted(s));
  tasks::OfferGuard guard(true, nullptr);
  double now = 0.0;
  for (auto _ : state) benchmark::DoNotOptimize(guard.tick(screen, {0, 0, 2560, 1440}, input, now += 1.0));
}

BENCHMARK(BM_TrapPassXvfb)->Unit(benchmark::kMicrosecond)->ComputeStatistics("p95", bench::p95);
BENCHMARK(BM_TrapMeasure)->Unit(benchmark::kMicrosecond)->ComputeStatistics("p95", bench::p95);
BENCHMARK(BM_NeedsSample)->Unit(benchmark::kMicrosecond)->ComputeStatistics("p95", bench::p95);
BENCHMARK(BM_OfferPoll2560)->Unit(benchmark::kMicrosecond)->ComputeStatistics("p95", bench::p95);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (test_support::XvfbDisplay::program().empty()) {
    std::fprintf(stderr, "bench_tasks: Xvfb is not installed\n");
    return test_support::XvfbDisplay::required() ? 1 : 0;
  }
  test_support::XvfbDisplay xvfb(1920, 1080);
  display_name = xvfb.name();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
