// Cost of refilling the equipment picker's item grid (the reels, with a custom current item), as
// every keystroke in its search field does; offscreen, on the real window with recording fakes.
// Target: a median of at most 15 ms. Deferred deletes of the dropped grids run outside the timing.
#include <benchmark/benchmark.h>

#include "support/offscreen_bench.h"

#include <QApplication>

#include "gui/equipment_picker.h"
#include "support/bench_stats.h"
#include "support/window_fixture.h"

namespace {

void BM_PopulateReels(benchmark::State& state) {
  test_support::WindowFixture fixture;
  gui::OrlimWindow& window = fixture.make_window();
  gui::EquipmentPicker picker(window, tasks::Part::reel, "Котушка «Моя»");
  for (auto _ : state) {
    picker.populate();
    state.PauseTiming();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}

BENCHMARK(BM_PopulateReels)->Unit(benchmark::kMillisecond)->ComputeStatistics("p95", bench::p95);

}  // namespace

int main(int argc, char** argv) { return bench::run_offscreen(argc, argv); }
