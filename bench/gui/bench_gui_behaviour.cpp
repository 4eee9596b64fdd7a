// Cost of the window's 50 ms tick per page (target: median <= 1 ms) and of handling the worker's
// frequent "line" and "phase" events (target: median <= 0.1 ms), offscreen, on the real window
// with recording fakes. Until the pages build their own live labels, the labels the tick and the
// line note write are added by hand, so every write is measured.
// Run with --benchmark_repetitions=N --benchmark_report_aggregates_only=true for the median and p95.
#include <benchmark/benchmark.h>

#include "support/offscreen_bench.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>

#include "support/bench_stats.h"
#include "support/window_fixture.h"

namespace {

constexpr const char* kPages[] = {"main", "rod", "trap", "telegram", "settings", "stats", "guide"};

// A window on `page` in a run, with the live labels of that page present.
gui::OrlimWindow& running_window(test_support::WindowFixture& fixture, const char* page) {
  gui::OrlimWindow& window = fixture.make_window();
  window.toggle();
  window.navigate(page);
  if (window.page == "main") {
    if (!window.badge) window.badge = new QLabel(window.frame);
    if (!window.hint) window.hint = new QLabel(window.frame);
    if (!window.counts) window.counts = new QLabel(window.frame);
    if (!window.length_note) window.length_note = new QLabel(window.frame);
  }
  if (window.page == "stats" && !window.runtime_label) window.runtime_label = new QLabel(window.frame);
  return window;
}

void BM_Tick(benchmark::State& state) {
  test_support::WindowFixture fixture;
  gui::OrlimWindow& window = running_window(fixture, kPages[state.range(0)]);
  state.SetLabel(window.page);
  for (auto _ : state) window.tick();
}

void BM_OnEvent(benchmark::State& state) {
  test_support::WindowFixture fixture;
  gui::OrlimWindow& window = running_window(fixture, "main");
  const bool line = state.range(0) == 0;
  state.SetLabel(line ? "line" : "phase");
  const core::Json data =
      line ? core::Json{{"message", {{"event", "line"}, {"observation", {{"current", 12.5}, {"maximum", 40}}}}}}
           : core::Json{{"message", {{"event", "phase"}, {"phase", "reel"}, {"stale", false}}}};
  const QString name = QStringLiteral("worker_event");
  for (auto _ : state) window.on_event(name, data);
}

BENCHMARK(BM_Tick)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond)->ComputeStatistics("p95", bench::p95);
BENCHMARK(BM_OnEvent)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond)->ComputeStatistics("p95", bench::p95);

}  // namespace

int main(int argc, char** argv) { return bench::run_offscreen(argc, argv); }
