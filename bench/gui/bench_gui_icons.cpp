// Cost of `icon`: a cache hit, which every window rebuild pays for each of its icons (target <= 2 us),
// and a miss, which builds the SVG document, parses it and renders it. Runs offscreen.
// Run with --benchmark_repetitions=N --benchmark_report_aggregates_only=true for the median and p95.
#include <benchmark/benchmark.h>

#include "support/offscreen_bench.h"

#include <QApplication>

#include "gui/orlim_icons.h"
#include "support/bench_stats.h"

namespace {

void BM_IconHit(benchmark::State& state) {
  const QString name = QStringLiteral("fish");
  const QString color = QStringLiteral("#00F578");
  gui::icons::icon(name, color, 24);
  for (auto _ : state) benchmark::DoNotOptimize(gui::icons::icon(name, color, 24));
}

// Every iteration asks for a colour not asked for before, so each one draws and evicts.
void BM_IconMiss(benchmark::State& state) {
  const QString name = QStringLiteral("reel");
  int serial = 0;
  for (auto _ : state) {
    const QString color = QStringLiteral("#%1").arg(++serial & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    benchmark::DoNotOptimize(gui::icons::icon(name, color, int(state.range(0))));
  }
}

BENCHMARK(BM_IconHit)->Unit(benchmark::kNanosecond)->ComputeStatistics("p95", bench::p95);
BENCHMARK(BM_IconMiss)
    ->ArgName("size")
    ->Arg(20)
    ->Arg(24)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("p95", bench::p95);

}  // namespace

int main(int argc, char** argv) { return bench::run_offscreen(argc, argv); }
