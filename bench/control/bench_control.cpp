// Cost of the control decisions of one frame: the phase controller on reel frames (velocity
// smoothing, braking-model fit, render cadence, centring law), the braking model's fit alone, and
// the line-lock and keep-or-release steps. Target: at most 20 us per frame. Run with --benchmark_repetitions=N to get
// the median and the 95th percentile of the per-repetition means.
#include <algorithm>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/profile_store.h"
#include "core/json.h"
#include "engine/control/fish_choice_controller.h"
#include "engine/control/line_lock_controller.h"
#include "engine/control/phase_controller.h"
#include "engine/control/reel_motion_model.h"
#include "support/bench_stats.h"
#include "vision/detection.h"
#include "vision/fish_choice_vision.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Reel frames of a bar swinging around a slowly moving fish marker; the picture changes every
// other frame, so the cadence selects soft centring (arg 0), or every fourth (arg 1: fallback law).
std::vector<vision::Detection> reel_frames(int redraw_every) {
  std::vector<vision::Detection> frames;
  core::Json reading;
  for (int k = 0; k < 600; ++k) {
    if (k % redraw_every == 0) {
      const double t = k * kFrame;
      reading = core::Json{{"fish", 100.0 + 40.0 * std::sin(t)},
                           {"bar", 100.0 + 40.0 * std::sin(t) + 12.0 * std::sin(7.0 * t)},
                           {"bar_score", 60.0},
                           {"reel_stamp", 1000 + k}};
    }
    frames.emplace_back("reel", 0.9, 900, 1000, reading);
  }
  return frames;
}

void BM_ControllerReelStep(benchmark::State& state) {
  const std::vector<vision::Detection> frames = reel_frames(state.range(0) == 0 ? 2 : 4);
  engine::Controller controller(app::ENGINE_CONFIG());
  std::size_t k = 0;
  double now = 0.0;
  for (auto _ : state) {
    now += kFrame;
    benchmark::DoNotOptimize(controller.step(frames[k], now, 0.004));
    if (++k == frames.size()) k = 0;
  }
}

// The braking model alone on a clean braking path: a least-squares fit on every observation.
void BM_MotionModelFit(benchmark::State& state) {
  engine::ReelMotionModel model;
  int k = 0;
  for (auto _ : state) {
    const double t = (k % 12) * kFrame;  // 12 frames of braking, then a new segment
    model.observe(100.0 - 300.0 * t + 1000.0 * t * t, k * kFrame, true, true);
    if (++k % 12 == 0) model.clear_samples();
  }
  state.counters["updates"] = model.updates();
}

void BM_LineLockStep(benchmark::State& state) {
  engine::LineLockController lock(3.0);
  const core::Json readings[2] = {core::Json{{"current", 2.9}, {"maximum", 40.0}, {"locked", false}},
                                  core::Json{{"current", 3.0}, {"maximum", 40.0}, {"locked", false}}};
  double now = 0.0;
  int k = 0;
  for (auto _ : state) {
    now += kFrame;
    benchmark::DoNotOptimize(lock.step(&readings[k], now, true, "hook"));
    if (lock.sent_at()) lock.reset();
    k ^= 1;
  }
}

void BM_FishChoiceStep(benchmark::State& state) {
  engine::FishChoiceController choice("keep");
  vision::FishChoice dialog;
  dialog.keep = {0.95, 800.0, 820.0};
  dialog.release = {0.95, 1050.0, 820.0};
  double now = 0.0;
  for (auto _ : state) {
    now += 0.25;
    benchmark::DoNotOptimize(choice.step(&dialog, now, true));
    if (choice.clicked()) choice.rearm();
  }
}

}  // namespace

// Arg 0: soft centring (fast redraws); arg 1: the stopping-distance fallback (slow redraws).
BENCHMARK(BM_ControllerReelStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->ComputeStatistics("p95", bench::p95);
BENCHMARK(BM_MotionModelFit)->Unit(benchmark::kMicrosecond)->ComputeStatistics("p95", bench::p95);
BENCHMARK(BM_LineLockStep)->Unit(benchmark::kMicrosecond)->ComputeStatistics("p95", bench::p95);
BENCHMARK(BM_FishChoiceStep)->Unit(benchmark::kMicrosecond)->ComputeStatistics("p95", bench::p95);

BENCHMARK_MAIN();
