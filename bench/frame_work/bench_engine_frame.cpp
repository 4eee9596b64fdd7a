// One active engine iteration after the loop head, with the real engine objects (vision, phase
// controller with the peak hook timer, wave clock, dialog detector, writers) on painted 1920x1080
// frames whose bite waves move between frames, and the capture of the same frames alone so that
// the iteration's cost without it can be read off. The engine loop has 16.7 ms per frame at 60 fps;
// targets for the iteration without the capture: p50 <= 2 ms, p95 <= 4 ms.
// Also the hook wait on the real clock: how late the press goes out after its planned moment
// (the benchmark's time is the lateness).
// Each benchmark also reports the median and p95 of its single calls as the counters p50_ms and
// p95_ms.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "core/clock.h"
#include "core/json.h"
#include "core/log.h"
#include "engine/frame/engine_frame_work.h"
#include "engine/frame/hook_sequence.h"
#include "engine/input/windows_input.h"
#include "engine/run/attempt_monitor.h"
#include "engine/run/console.h"
#include "engine/run/engine_config.h"
#include "engine/run/frame_readers.h"
#include "engine/run/status_line.h"
#include "reports/writer_factories.h"
#include "scene/bite_line.h"
#include "scene/scene.h"
#include "scene_reel/reel_hud.h"
#include "support/bench_stats.h"
#include "support/fake_desktop.h"
#include "support/fake_input_injector.h"
#include "support/fake_key_state.h"
#include "support/fake_processes.h"
#include "support/fake_screen_grabber.h"
#include "support/recording_channel.h"
#include "support/side_task_host_double.h"
#include "support/test_env.h"

namespace {

using core::Json;

constexpr platform::WindowId kGame = 0x400001;
constexpr platform::Box kBox{0, 0, 1920, 1080};

class NullConsole final : public engine::Console {
 public:
  void line(std::string_view) override {}
};

cv::Mat painted(const std::function<void(cv::Mat&)>& draw, std::uint64_t seed) {
  cv::Mat base = scene::paint(scene::Scene{});
  scene::draw_distractors(base, 30, seed);
  draw(base);
  scene::Scene s;
  s.background = base;
  s.noise_sigma = 4.0;
  s.seed = seed;
  return scene::paint(s);
}

// Hook frames with the waves 0, 5, 10 px on their way; reel frames with the HUD.
std::vector<cv::Mat> frames(bool reel) {
  std::vector<cv::Mat> out;
  const cv::Point hook_at = scene::default_word_anchor("hook");
  for (int i = 0; i < 3; ++i) {
    out.push_back(painted(
        [&](cv::Mat& f) {
          if (reel) {
            scene::draw_word(f, {"reel", scene::default_word_anchor("reel")});
            scene::ReelHud hud;
            scene::draw_reel_hud(f, hud);
          } else {
            scene::draw_word(f, {"hook", hook_at});
            scene::BiteLine line;
            line.waves = {scene::hump_wave(280 - 5 * i, 40, 28, 180), scene::flat_wave(40, 4, 7, 200)};
            scene::draw_bite_line(f, hook_at, line);
          }
        },
        static_cast<std::uint64_t>(7 + i)));
  }
  return out;
}

// The objects of one run, made as the run makes them, on the steady clock.
struct BenchRun {
  BenchRun() {
    desktop.add_window(kGame, 1234, kBox);
    desktop.set_foreground(kGame);
    processes.set_image(1234, "NG_Client_GameProcess.exe");
    channel.gate().set();
    run = std::make_unique<engine::RunObjects>(
        engine::RunObjects{cfg, action, channel, clock, log, console, host, readers});
    work = engine::make_frame_work()(*run);
    work->make_line_lock(Json(0.0));
    work->make_frame_objects();
    mouse.set_control_gate(&channel);
    mouse.hwnd = kGame;
    run->mouse = &mouse;
    run->status = &status;
    run->monitor = &monitor;
    run->setup_time = clock.now();
    writers = reports::open_run_writers(reports::plain_writer_factories(), cfg, "bench", folder.path(), log,
                                        folder.path() / "root");
    run->report = writers.report.get();
    run->diagnostics = writers.diagnostics.get();
    run->screen = &screen;
    work->game_focused();
  }
  ~BenchRun() { reports::close_run_writers(writers, clock.now()); }

  test_support::RecordingChannel channel;
  test_support::TempFolder folder{"qf-bench-frame"};
  test_support::FakeDesktop desktop;
  test_support::FakeInputInjector injector;
  test_support::FakeKeyState keys;
  test_support::FakeProcesses processes;
  test_support::FakeScreenGrabber screen;
  test_support::SideTaskHostDouble host;
  core::SteadyClock& clock = core::SteadyClock::instance();
  core::Logger log{"bench"};
  NullConsole console;
  const core::Json cfg = engine::load_config(Json::object());
  const std::string action = "keep";
  engine::FrameReaders readers;
  engine::WindowsInput mouse{engine::UserAccess{desktop, injector, keys}, engine::KernelAccess{processes}, clock, log,
                             engine::WindowsInput::Options{false}};
  engine::Status status{console, log, nullptr, core::SystemWallClock::instance()};
  engine::AttemptMonitor monitor;
  std::unique_ptr<engine::RunObjects> run;
  std::unique_ptr<engine::FrameWork> work;
  reports::RunWriters writers;
};

// The median and p95 of single calls, in milliseconds, as counters.
class CallTimes {
 public:
  void add(double seconds) { ms_.push_back(seconds * 1000.0); }
  void report(benchmark::State& state) const {
    state.counters["p50_ms"] = core::median_mean(ms_);
    state.counters["p95_ms"] = bench::p95(ms_);
  }

 private:
  std::vector<double> ms_;
};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Argument: 0 hook frames, 1 reel frames.
void BM_ActiveIteration(benchmark::State& state) {
  cv::setNumThreads(2);
  const std::vector<cv::Mat> pictures = frames(state.range(0) == 1);
  BenchRun bench;
  CallTimes times;
  std::size_t i = 0;
  // Lock on first, so that the measured frames are the common tracked ones.
  for (int warm = 0; warm < 10; ++warm) {
    bench.screen.set_screen(pictures[i++ % pictures.size()]);
    bench.work->iterate(engine::Iteration{bench.clock.now(), kGame, kBox});
  }
  for (auto _ : state) {
    state.PauseTiming();
    bench.screen.set_screen(pictures[i++ % pictures.size()]);
    bench.channel.clear();  // the run's events, kept by the channel, do not pile up
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(bench.work->iterate(engine::Iteration{bench.clock.now(), kGame, kBox}));
    times.add(seconds_since(start));
  }
  times.report(state);
  state.SetLabel(std::string(bench.work->phase()));
}

// The capture alone, as the iteration makes it (whole client while no anchor is recent).
void BM_Capture(benchmark::State& state) {
  const std::vector<cv::Mat> pictures = frames(false);
  test_support::FakeScreenGrabber screen;
  screen.set_screen(pictures[0]);
  engine::FrameReaders readers;
  vision::Detection anchor("hook", 0.9, scene::default_word_anchor("hook").x, scene::default_word_anchor("hook").y);
  const bool tracking = state.range(0) == 1;
  CallTimes times;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(readers.read_game_frame(screen, kBox, tracking ? &anchor : nullptr).data);
    times.add(seconds_since(start));
  }
  times.report(state);
}

// How late a hook press goes out after a moment 20 ms ahead, on the real clock (manual time).
void BM_HookWaitLateness(benchmark::State& state) {
  BenchRun bench;
  CallTimes times;
  for (auto _ : state) {
    const double click_at = bench.clock.now() + 0.02;
    const std::optional<Json> timing = engine::perform_hook_sequence(
        bench.mouse, click_at, [] { return true; }, bench.clock);
    const double late = timing ? (*timing)["click_late_ms"].get<double>() / 1000.0 : 1.0;
    state.SetIterationTime(late);
    times.add(late);
    bench.mouse.set_left(false);
  }
  times.report(state);
}

BENCHMARK(BM_ActiveIteration)
    ->ArgName("reel")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("p95", bench::p95);
BENCHMARK(BM_Capture)
    ->ArgName("tracking")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("p95", bench::p95);
BENCHMARK(BM_HookWaitLateness)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("p95", bench::p95);

}  // namespace

BENCHMARK_MAIN();
