// Hot paths of the cast-phase readers: the aiming rings while they stay found at the cached centre
// (one measurement) and on a call that searches the whole grid and its fine neighbours (35
// measurements), the fishing-setup acquisition and the aim dot.
// OpenCV runs with two threads, as in the worker. Targets: search call <= 8 ms; the others
// <= 2 ms. Run with --benchmark_repetitions for the median and p95 over repetitions.
#include <benchmark/benchmark.h>

#include <vector>

#include <opencv2/core.hpp>

#include "core/clock.h"
#include "core/json.h"
#include "core/pynum.h"
#include "scene/aim_rings.h"
#include "scene/scene.h"
#include "support/bench_stats.h"
#include "vision/cast/aim_marker.h"
#include "vision/cast/aim_rings.h"
#include "vision/cast/cast_ready_vision.h"

namespace {

void add_statistics(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("p95", bench::p95);
}

// A noisy cast-power frame with a green ring around (966, 526), the far corner of the search grid.
cv::Mat rings_frame() {
  cv::Mat background(1080, 1920, CV_8UC3);
  scene::draw_water(background);
  scene::draw_distractors(background, 30, 5);
  scene::AimRings rings;
  rings.center = {966.0, 526.0};
  rings.target_radius = 42;
  rings.ring_radius = 50;
  rings.ring_thickness = 3;
  scene::draw_aim_rings(background, rings);
  scene::Scene s;
  s.background = background;
  s.aim_dot = scene::AimDot::white;
  s.noise_sigma = 5.0;
  return scene::paint(s);
}

void BM_AimRingsOneMeasurement(benchmark::State& state) {
  cv::setNumThreads(2);
  const cv::Mat frame = rings_frame();
  vision::RingCentreState centre;
  core::FakeClock clock(10.0);
  if (!vision::aim_rings(frame, centre, clock)) state.SkipWithError("rings not found");
  for (auto _ : state) benchmark::DoNotOptimize(vision::aim_rings(frame, centre, clock));
}
BENCHMARK(BM_AimRingsOneMeasurement)->Apply(add_statistics);

void BM_AimRingsWorstCaseSearch(benchmark::State& state) {
  cv::setNumThreads(2);
  const cv::Mat frame = rings_frame();
  core::FakeClock clock(10.0);
  for (auto _ : state) {
    // Cached on the opposite corner: nothing there, so the grid and the fine search run.
    vision::RingCentreState centre{954.0, 514.0, 0.0};
    benchmark::DoNotOptimize(vision::aim_rings(frame, centre, clock));
  }
}
BENCHMARK(BM_AimRingsWorstCaseSearch)->Apply(add_statistics);

void BM_CastReadyFind(benchmark::State& state) {
  cv::setNumThreads(2);
  const vision::CastReadyVision reader;
  scene::Scene s;
  s.cast_ready = true;
  s.aim_dot = scene::AimDot::white;
  s.distractors = 30;
  s.noise_sigma = 5.0;
  const cv::Mat frame = scene::paint(s);
  if (!reader.find(frame)) state.SkipWithError("prompt not found");
  for (auto _ : state) benchmark::DoNotOptimize(reader.find(frame));
}
BENCHMARK(BM_CastReadyFind)->Apply(add_statistics);

void BM_AimMarker(benchmark::State& state) {
  scene::Scene s;
  s.aim_dot = scene::AimDot::white;
  s.noise_sigma = 5.0;
  const cv::Mat frame = scene::paint(s);
  for (auto _ : state) benchmark::DoNotOptimize(vision::aim_marker(frame));
}
BENCHMARK(BM_AimMarker)->Apply(add_statistics);

}  // namespace

BENCHMARK_MAIN();
