// Hot paths of the reel bar searches on the 60 x 300 reel crop of a painted HUD (noise added):
// the translucent bar likelihood search over the default widths and opacities, and the paired-edge
// search (signal, stripe filter, 15 row pairs). OpenCV runs with two threads, as in the worker.
// Targets: best_rectangle <= 1 ms, paired-edge search <= 0.5 ms.
// Run with --benchmark_repetitions=15 --benchmark_report_aggregates_only=true for median and p95.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include <opencv2/core.hpp>

#include "core/pynum.h"
#include "scene/scene.h"
#include "scene_reel/reel_hud.h"
#include "support/bench_stats.h"
#include "vision/reel/paired_edges.h"
#include "vision/reel/reel_overlay.h"

namespace {

struct Fixture {
  scene::ReelHud hud;
  cv::Mat frame;
  cv::Mat crop;
  vision::MarkerCandidate marker;

  explicit Fixture(bool stripe) {
    hud.stripe = stripe;
    hud.stripe_left = -45;
    hud.stripe_width = 100;
    hud.stripe_top = -41;
    frame = scene::paint(scene::Scene{});
    scene::draw_reel_hud(frame, hud);
    scene::add_reel_noise(frame, hud, 3.0, 11);
    crop = frame(cv::Rect(hud.anchor.x - 50, hud.anchor.y - 65, 300, 60));
    const cv::Rect box = scene::marker_crop_box(hud);
    marker.left = box.x;
    marker.width = box.width;
    marker.top = box.y;
    marker.height = box.height;
    marker.center_x = marker.left + (marker.width - 1) / 2.0;
    marker.center_y = marker.top + (marker.height - 1) / 2.0;
    marker.hsv_value = {60.0, 180.0, 210.0};
  }
};

const Fixture& fixture(bool stripe) {
  static const Fixture plain(false);
  static const Fixture striped(true);
  return stripe ? striped : plain;
}

void BM_BestRectangle(benchmark::State& state) {
  const Fixture& f = fixture(false);
  std::vector<int> blocked;
  for (int c = f.marker.left; c < f.marker.left + f.marker.width; ++c) blocked.push_back(c);
  const int top = f.hud.bar_top + 65;
  benchmark::DoNotOptimize(vision::best_rectangle(f.crop, top, 19));  // grid built outside
  for (auto _ : state) {
    auto found = vision::best_rectangle(f.crop, top, 19, vision::reel_overlay::WIDTHS, blocked);
    benchmark::DoNotOptimize(found);
  }
}

// Arguments: stripe 1 with a bright stripe over the track (the filter then replaces it);
// adaptive 1 with a dark green marker (median value below 175: the adaptive stripe filter).
void BM_PairedEdgeSearch(benchmark::State& state) {
  const Fixture& f = fixture(state.range(0) != 0);
  vision::PairedEdgeOptions options;
  options.previous_bar = f.hud.bar_left + 50 + f.hud.bar_width / 2.0;
  vision::MarkerCandidate marker = f.marker;
  if (state.range(1) != 0) marker.hsv_value[2] = 150.0;
  for (auto _ : state) {
    auto result = vision::paired_edge_search(f.crop, marker, "green", options);
    benchmark::DoNotOptimize(result);
  }
}

BENCHMARK(BM_BestRectangle)->Unit(benchmark::kMicrosecond)->ComputeStatistics("p95", bench::p95);
BENCHMARK(BM_PairedEdgeSearch)
    ->ArgNames({"stripe", "adaptive"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("p95", bench::p95);

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(std::getenv("QF_CV_THREADS") ? std::atoi(std::getenv("QF_CV_THREADS")) : 2);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
