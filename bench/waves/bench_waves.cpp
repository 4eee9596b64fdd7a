// Cost of one bite-wave reading on a painted hook frame (the engine may read several hook
// candidates per frame inside its 16.7 ms budget). Run with --benchmark_repetitions=N to get the
// median and the 95th percentile of the per-repetition means.
#include <algorithm>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include "core/json.h"
#include "scene/bite_line.h"
#include "scene/scene.h"
#include "support/bench_stats.h"
#include "vision/waves/bite_wave.h"

namespace {

const cv::Point kHook{810, 860};

cv::Mat hook_frame(bool with_waves) {
  scene::Scene s;
  s.words.push_back({"hook", kHook});
  s.noise_sigma = 3.0;
  cv::Mat frame = scene::paint(s);
  scene::BiteLine line;
  if (with_waves) {
    line.waves = {scene::flat_wave(20, 4, 9, 200), scene::flat_wave(40, 4, 7, 200),
                  scene::flat_wave(60, 5, 7, 200), scene::hump_wave(130, 50, 27),
                  scene::barred_wave(200, 23, 25), scene::barred_wave(240, 17, 15, 150)};
  }
  scene::draw_bite_line(frame, kHook, line);
  return frame;
}

const core::Json& config() {
  static const core::Json cfg{{"wave_min_height", 12}, {"wave_min_width", 14}, {"wave_shade_reference_min", 55.0}};
  return cfg;
}

void BM_VisionWave(benchmark::State& state) {
  const cv::Mat frame = hook_frame(state.range(0) != 0);
  for (auto _ : state) {
    core::Json info = vision::read_bite_wave(frame, kHook.x, kHook.y, config());
    benchmark::DoNotOptimize(info);
  }
}

}  // namespace

// Arg 1: needle, pulses and four waves; arg 0: the needle alone.
BENCHMARK(BM_VisionWave)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->ComputeStatistics("p95", bench::p95);

BENCHMARK_MAIN();
