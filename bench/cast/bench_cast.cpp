// Hot paths of the cast-phase readers: the aiming rings while they stay found at the cached centre
// (one measurement), the same measurement written plainly with OpenCV array operations (polar warp,
// HSV conversion, masks, per-sector reductions) for the ratio, a call that searches the whole grid
// and its fine neighbours (35 measurements), the fishing-setup acquisition on frames with and
// without its element beside the same search written with cv::matchTemplate, and the aim dot.
// OpenCV runs with two threads, as in the worker. Targets: one measurement <= 0.12 ms; search call
// <= 8 ms; the fishing-setup acquisition <= 1 ms; the others <= 2 ms. Run with
// --benchmark_repetitions for the median and p95 over repetitions.
#include <benchmark/benchmark.h>

#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "core/clock.h"
#include "core/json.h"
#include "core/pynum.h"
#include "direct_cast_ready.h"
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

// Per column of a 180 x 144 mask (0 or 255): the number of 5-row sectors with any pixel set, then
// each count plus its two neighbours.
vision::CoverProfile plain_sector_covers(const cv::Mat& mask) {
  cv::Mat any(vision::RING_SECTORS, vision::kCoverColumns, CV_8U), counts;
  for (int n = 0; n < vision::RING_SECTORS; ++n)
    cv::reduce(mask.rowRange(5 * n, 5 * n + 5), any.row(n), 0, cv::REDUCE_MAX);
  cv::reduce(any / 255, counts, 0, cv::REDUCE_SUM, CV_32S);
  cv::copyMakeBorder(counts, counts, 0, 0, 1, 1, cv::BORDER_CONSTANT, 0);
  const int* c = counts.ptr<int>(0);
  vision::CoverProfile out{};
  for (int i = 0; i < vision::kCoverColumns; ++i) out[i] = c[i] + c[i + 1] + c[i + 2];
  return out;
}

// One ring measurement the direct way: cv::warpPolar, cv::cvtColor to HSV, brightness as a float
// mean of the channels, the ridge and the three masks with array operations, then the sectors.
vision::RingMeasurement plain_measure_rings(const cv::Mat& frame, double cx, double cy) {
  cv::Mat polar, hsv, brightness;
  cv::warpPolar(frame, polar, cv::Size(vision::RING_RMAX, vision::kPolarRows),
                cv::Point2f(static_cast<float>(cx), static_cast<float>(cy)), vision::RING_RMAX, cv::WARP_POLAR_LINEAR);
  cv::cvtColor(polar, hsv, cv::COLOR_BGR2HSV);
  cv::transform(polar, brightness, cv::Matx<float, 1, 3>(1.0f / 3, 1.0f / 3, 1.0f / 3));
  const auto cols = [](const cv::Mat& m, int first) { return m.colRange(first, first + vision::kCoverColumns); };
  const cv::Mat ridge = cols(brightness, 3) - cv::max(cols(brightness, 0), cols(brightness, 6));
  cv::Mat channels[3];
  cv::split(cols(hsv, 3), channels);
  const cv::Mat gray = (channels[1] < 60) & (ridge > 4);
  cv::Mat green, orange;
  cv::inRange(cols(hsv, 3), cv::Scalar(32, 90, 0), cv::Scalar(85, 255, 255), green);
  cv::inRange(cols(hsv, 3), cv::Scalar(8, 110, 0), cv::Scalar(24, 255, 255), orange);
  const vision::RingCovers covers{plain_sector_covers(gray), plain_sector_covers(green), plain_sector_covers(orange)};
  return vision::measurement_from_covers(covers, cx, cy);
}

void BM_PlainAimRingsOneMeasurement(benchmark::State& state) {
  cv::setNumThreads(2);
  const cv::Mat frame = rings_frame();
  vision::RingCentreState centre;
  core::FakeClock clock(10.0);
  const auto ours = vision::aim_rings(frame, centre, clock);
  if (!ours) {
    state.SkipWithError("rings not found");
    return;
  }
  if (vision::rings_result(plain_measure_rings(frame, centre.x, centre.y)) != *ours) {
    state.SkipWithError("the plain measurement reads other rings");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(vision::rings_result(plain_measure_rings(frame, centre.x, centre.y)));
}
BENCHMARK(BM_PlainAimRingsOneMeasurement)->Apply(add_statistics);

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

// The bench frame of the fishing setup, with or without its element (options and prompt).
cv::Mat setup_frame(bool with_prompt) {
  scene::Scene s;
  s.cast_ready = with_prompt;
  s.aim_dot = scene::AimDot::white;
  s.distractors = 30;
  s.noise_sigma = 5.0;
  return scene::paint(s);
}

// The finder on a frame with the prompt (state.range(0) == 1) or without.
void BM_CastReadyFind(benchmark::State& state) {
  cv::setNumThreads(2);
  const vision::CastReadyVision reader;
  const cv::Mat frame = setup_frame(state.range(0) == 1);
  if (reader.find(frame).has_value() != (state.range(0) == 1)) state.SkipWithError("unexpected answer");
  for (auto _ : state) benchmark::DoNotOptimize(reader.find(frame));
}
BENCHMARK(BM_CastReadyFind)->Arg(1)->Arg(0)->Apply(add_statistics);

// The same search the direct way (grey, float, Sobel, cv::matchTemplate per scale and for the
// prompt crop), for the ratio.
void BM_PlainCastReadyFind(benchmark::State& state) {
  cv::setNumThreads(2);
  const vision::CastReadyVision reader;
  const cv::Mat frame = setup_frame(state.range(0) == 1);
  const auto ours = reader.find(frame);
  const auto plain = vision_direct::direct_cast_ready_find(reader, frame);
  if (ours.has_value() != plain.has_value() || (ours && (*ours)["prompt_position"] != (*plain)["prompt_position"])) {
    state.SkipWithError("the direct form reads another answer");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(vision_direct::direct_cast_ready_find(reader, frame));
}
BENCHMARK(BM_PlainCastReadyFind)->Arg(1)->Arg(0)->Apply(add_statistics);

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
