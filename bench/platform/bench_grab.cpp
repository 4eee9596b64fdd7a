// Screen capture cost on a private Xvfb: a full 1920x1080 screen and a 670x380 window box, through
// shared memory (the normal path) and through plain XGetImage (the fallback) for comparison.
// Run with --benchmark_repetitions=15 --benchmark_report_aggregates_only=true for median and p95.
#include <benchmark/benchmark.h>

#include <string>

#include <opencv2/core.hpp>

#include "core/pynum.h"
#include "platform/screen_grabber.h"
#include "support/bench_stats.h"
#include "support/xvfb_bench.h"

namespace {

std::string display_name;

// Arguments: width, height, shared memory (1) or XGetImage (0).
void BM_Grab(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  auto grabber = platform::make_screen_grabber({display_name}, {.shared_memory = state.range(2) != 0});
  const platform::Box region{width == 1920 ? 0 : 400, height == 1080 ? 0 : 300, width, height};
  cv::Mat frame;
  grabber->grab_into(region, frame);  // connection and segment set up outside the timing
  for (auto _ : state) {
    grabber->grab_into(region, frame);
    benchmark::DoNotOptimize(frame.data);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(width) * height * 4);
}

BENCHMARK(BM_Grab)
    ->ArgNames({"w", "h", "shm"})
    ->Args({1920, 1080, 1})
    ->Args({670, 380, 1})
    ->Args({1920, 1080, 0})
    ->Args({670, 380, 0})
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("p95", bench::p95);

}  // namespace

int main(int argc, char** argv) { return bench::run_under_xvfb(argc, argv, display_name); }
