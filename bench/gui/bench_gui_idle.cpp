// The CPU time of an idle window in 20 s: shown offscreen, its 50 ms tick and the hotkey
// listener running, no run and no input (target: at most 1 % of one core). Counted for the whole
// process with getrusage, so the load of other processes does not count.
#include <benchmark/benchmark.h>

#include "support/offscreen_bench.h"
#include "support/process_cpu.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include "support/window_fixture.h"

namespace {

constexpr int kIdleMs = 20000;
constexpr const char* kPages[] = {"main", "stats"};

void BM_IdleWindowCpu(benchmark::State& state) {
  test_support::WindowFixture fixture;
  gui::OrlimWindow& window = fixture.make_window();
  window.navigate(kPages[state.range(0)]);
  state.SetLabel(window.page);
  window.show();
  QCoreApplication::processEvents();
  for (auto _ : state) {
    QEventLoop loop;
    QTimer::singleShot(kIdleMs, &loop, &QEventLoop::quit);
    const double before = bench::process_cpu_seconds();
    loop.exec();
    const double used = bench::process_cpu_seconds() - before;
    state.SetIterationTime(kIdleMs / 1000.0);
    state.counters["cpu_ms_per_20s"] = used * 1000.0;
    state.counters["cpu_percent"] = used / (kIdleMs / 1000.0) * 100.0;
  }
}
BENCHMARK(BM_IdleWindowCpu)->DenseRange(0, 1)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->UseManualTime();

}  // namespace

int main(int argc, char** argv) { return bench::run_offscreen(argc, argv); }
