// The engine thread's cost of a sampling tick of the fish-loss watcher on a private Xvfb: a real
// grab of the message area, its resize to 560x460 and the hand-over to the reader (target: 3 ms
// median). The reader's engine here recognises nothing, so only the engine thread is measured.
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true for median and p95.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/clock.h"
#include "platform/screen_grabber.h"
#include "support/bench_stats.h"
#include "support/recording_channel.h"
#include "support/xvfb_bench.h"
#include "tasks/fishing_alerts.h"

namespace {

std::string display_name;

class NoText final : public platform::TextRecognizer {
 public:
  std::vector<platform::TextLine> recognize(const cv::Mat&) override { return {}; }
};

// Arguments: client width and height.
void BM_SamplingTick(benchmark::State& state) {
  const platform::Box client{0, 0, static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  auto screen = platform::make_screen_grabber({display_name});
  core::FakeClock clock;
  test_support::RecordingChannel channel;
  channel.alerts = true;
  tasks::FishingAlerts alerts(channel, clock, [] { return std::make_unique<NoText>(); });
  double now = 1000.0;
  for (auto _ : state) {
    alerts.tick(*screen, client, now, "reel");  // re-arms (no work), so the next tick samples
    now += 1.0;
    alerts.tick(*screen, client, now, "unknown");
  }
}
BENCHMARK(BM_SamplingTick)
    ->ArgNames({"w", "h"})
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("p95", bench::p95);

}  // namespace

int main(int argc, char** argv) { return bench::run_under_xvfb(argc, argv, display_name); }
