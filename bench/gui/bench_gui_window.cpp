// Cost of a whole-window rebuild per page and of building the style sheet, offscreen, on the real
// window with recording fakes. Target: a median rebuild of at most 50 ms, so the 50 ms tick never
// starves. Deferred deletes of the dropped trees run between iterations, outside the timing.
// Run with --benchmark_repetitions=N --benchmark_report_aggregates_only=true for the median and p95.
#include <benchmark/benchmark.h>

#include "support/offscreen_bench.h"

#include <QApplication>

#include "gui/window_style.h"
#include "support/bench_stats.h"
#include "support/window_fixture.h"

namespace {

constexpr const char* kPages[] = {"main", "rod", "trap", "telegram", "settings", "stats", "guide"};

void BM_Render(benchmark::State& state) {
  test_support::WindowFixture fixture;
  gui::OrlimWindow& window = fixture.make_window();
  window.page = kPages[state.range(0)];
  state.SetLabel(window.page);
  for (auto _ : state) {
    window.render();
    state.PauseTiming();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}

void BM_Stylesheet(benchmark::State& state) {
  const gui::themes::Palette& palette = gui::themes::palette("ocean");
  for (auto _ : state) benchmark::DoNotOptimize(gui::stylesheet(palette));
}

BENCHMARK(BM_Render)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->ComputeStatistics("p95", bench::p95);
BENCHMARK(BM_Stylesheet)->Unit(benchmark::kMicrosecond)->ComputeStatistics("p95", bench::p95);

}  // namespace

int main(int argc, char** argv) { return bench::run_offscreen(argc, argv); }
