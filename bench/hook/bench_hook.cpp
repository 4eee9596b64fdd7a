// Cost of the peak hook timer per hook frame: step (wave speed, tracking, click decision) and
// explain (the diagnostic map), on wave readings of a painted bite line whose waves travel left at
// 275 px/s, read once up front at 60 frames per second. Target: <= 50 us per frame.
// Besides the mean per iteration, the counters frame_p50_us and frame_p95_us give the median and
// the 95th percentile of single frames; run with --benchmark_repetitions=N for the median and p95
// of the means.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include "app/profile_store.h"
#include "core/json.h"
#include "scene/bite_line.h"
#include "support/bench_stats.h"
#include "vision/detection.h"
#include "vision/hook/peak_hook_timing.h"
#include "vision/hook/wave_motion.h"
#include "vision/waves/bite_wave.h"

namespace {

constexpr double kFps = 60.0;
constexpr double kSpeed = 275.0;  // px/s, leftwards
constexpr int kFrames = 360;      // six seconds of the hook phase
const cv::Point kAnchor{30, 100};
const cv::Size kWindow{360, 120};

// Large waves every 1.5 s of travel with small pulses between them.
scene::BiteLine moving_line() {
  scene::BiteLine line;
  for (int p = 7; p < 2600; p += 37) line.waves.push_back(scene::flat_wave(p, 4, 8, 200));
  for (int left = 320; left < 2600; left += static_cast<int>(kSpeed * 1.5)) {
    line.waves.erase(
        std::remove_if(line.waves.begin(), line.waves.end(),
                       [left](const scene::BiteWave& w) { return w.left + 14 > left && w.left < left + 54; }),
        line.waves.end());
    line.waves.push_back(scene::hump_wave(left, 40, 28, 180));
  }
  return line;
}

const std::vector<vision::Detection>& frames() {
  static const std::vector<vision::Detection> all = [] {
    const core::Json cfg = app::ENGINE_CONFIG();
    const scene::BiteLine line = moving_line();
    std::vector<vision::Detection> out;
    for (int k = 0; k < kFrames; ++k) {
      cv::Mat frame(kWindow, CV_8UC3, cv::Scalar::all(60));
      scene::draw_bite_line(frame, kAnchor, scene::after_seconds(line, k / kFps, kSpeed));
      core::Json info = vision::read_bite_wave(frame, kAnchor.x, kAnchor.y, cfg);
      out.emplace_back("hook", 0.9, kAnchor.x, kAnchor.y, std::move(info));
    }
    return out;
  }();
  return all;
}

void BM_PeakHookStepExplain(benchmark::State& state) {
  cv::setNumThreads(2);  // as in the worker
  const std::vector<vision::Detection>& sequence = frames();
  vision::PeakHookTiming timer(app::ENGINE_CONFIG());
  std::vector<double> frame_us;
  frame_us.reserve(1 << 20);
  long k = 0;
  for (auto _ : state) {
    const vision::Detection& d = sequence[static_cast<std::size_t>(k % kFrames)];
    const double now = 100.0 + k / kFps + 0.02;
    const auto start = std::chrono::steady_clock::now();
    const std::string_view action = timer.step(d, now, 0.02);
    core::Json why = timer.explain(d, now, 0.02, action);
    benchmark::DoNotOptimize(why);
    const auto end = std::chrono::steady_clock::now();
    if (frame_us.size() < frame_us.capacity())
      frame_us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    ++k;
  }
  state.counters["frame_p50_us"] = core::percentile_linear(frame_us, 50.0);
  state.counters["frame_p95_us"] = core::percentile_linear(frame_us, 95.0);
}

// The share of the wave speed estimate: one profile observation per frame.
void BM_WaveMotionObserve(benchmark::State& state) {
  cv::setNumThreads(2);
  const std::vector<vision::Detection>& sequence = frames();
  vision::WaveMotion motion;
  long k = 0;
  for (auto _ : state) {
    const core::Json& info = sequence[static_cast<std::size_t>(k % kFrames)].info;
    benchmark::DoNotOptimize(motion.observe(core::json_find(info, "wave_profile"), k / kFps));
    ++k;
  }
}

}  // namespace

BENCHMARK(BM_PeakHookStepExplain)->Unit(benchmark::kMicrosecond)->ComputeStatistics("p95", bench::p95);
BENCHMARK(BM_WaveMotionObserve)->Unit(benchmark::kMicrosecond)->ComputeStatistics("p95", bench::p95);

BENCHMARK_MAIN();
