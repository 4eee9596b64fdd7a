// One move step's analysis of the bag transfer on a painted reference frame (the grab excluded):
// the backpack readout through the platform's text recognition, the fish scan over the 120 pocket
// cells and the empty test over the 60 backpack cells (target: 100 ms median).
// Run with --benchmark_repetitions=15 --benchmark_report_aggregates_only=true for median and p95.
#include <benchmark/benchmark.h>

#include "scene/scene.h"
#include "support/bench_stats.h"
#include "tasks/inventory_vision.h"

namespace {

cv::Mat inventory_frame() {
  scene::Scene s;
  s.inventory.emplace();
  for (int i = 0; i < 12; ++i)
    s.inventory->items.push_back({scene::InventoryPlace::pockets, (i * 3) % 10, i, i % 5, {1, -1}});
  for (int column = 0; column < 10; column += 2)
    s.inventory->items.push_back({scene::InventoryPlace::backpack, column, 0, -1, {}});
  s.noise_sigma = 3.0;
  return scene::paint(s);
}

void BM_MoveStepAnalysis(benchmark::State& state) {
  const cv::Mat frame = inventory_frame();
  tasks::bag_transfer::InventoryVision vision;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vision.weight(frame, tasks::bag_transfer::BACKPACK_WEIGHT));
    benchmark::DoNotOptimize(vision.fish_cells(frame));
    benchmark::DoNotOptimize(vision.free_cells(frame));
  }
}
BENCHMARK(BM_MoveStepAnalysis)->Unit(benchmark::kMillisecond)->ComputeStatistics("p95", bench::p95);

}  // namespace

BENCHMARK_MAIN();
