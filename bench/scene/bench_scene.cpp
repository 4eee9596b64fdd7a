// The scene guard's work per capture: thumbnail and difference of a 1920x1080 frame (target: 5 ms
// median), and one scene watcher round on a private Xvfb: a real shared-memory grab of the client,
// scaled to the reference frame, and the guard's observation.
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true for median and p95.
#include <benchmark/benchmark.h>

#include <string>

#include <opencv2/core.hpp>

#include "platform/screen_grabber.h"
#include "scene/scene.h"
#include "support/bench_stats.h"
#include "support/xvfb_bench.h"
#include "vision/reference_grab.h"
#include "vision/scene_guard.h"

namespace {

std::string display_name;

cv::Mat painted_frame() {
  scene::Scene s;
  s.distractors = 12;
  s.noise_sigma = 3.0;
  return scene::paint(s);
}

void BM_ThumbnailAndDifference(benchmark::State& state) {
  const cv::Mat frame = painted_frame();
  const cv::Mat reference = vision::thumbnail(frame);
  for (auto _ : state) benchmark::DoNotOptimize(vision::difference(vision::thumbnail(frame), reference));
}
BENCHMARK(BM_ThumbnailAndDifference)->Unit(benchmark::kMillisecond)->ComputeStatistics("p95", bench::p95);

// Arguments: client width and height.
void BM_WatcherRound(benchmark::State& state) {
  const platform::Box box{0, 0, static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  auto screen = platform::make_screen_grabber({display_name});
  vision::ReferenceGrab reference;
  vision::SceneGuard guard;
  double now = 0.0;
  guard.observe(reference.grab(*screen, box), now);  // connection, segment and reference outside the timing
  for (auto _ : state) {
    now += 1.0;
    benchmark::DoNotOptimize(guard.observe(reference.grab(*screen, box), now));
  }
}
BENCHMARK(BM_WatcherRound)
    ->ArgNames({"w", "h"})
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("p95", bench::p95);

}  // namespace

int main(int argc, char** argv) { return bench::run_under_xvfb(argc, argv, display_name); }
