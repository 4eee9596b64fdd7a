// The worker's side-task host on the engine thread.
//  - BM_HostTick: one engine step with every chore switched on and nothing due (target: a few µs).
//    The first step does the chores' first looks and starts the scene watcher's thread on a
//    private Xvfb; the measured steps come at the same time, so every chore's pace holds it back.
//  - BM_ReadResult: the catch title of a painted result screen read through the host (grab,
//    resize to the reference geometry, real Tesseract), per client size.
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true for median and p95.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "core/json.h"
#include "scene/scene.h"
#include "support/bench_stats.h"
#include "support/xvfb_bench.h"
#include "tasks/make_local_extensions.h"
#include "unit/tasks/chore_rig.h"
#include "vision/assets.h"

namespace {

std::string display_name;

const core::Json kEveryChore{{"auto_decline", true},
                             {"trap_enabled", true},
                             {"scene_guard", true},
                             {"needs", {{"enabled", true}}},
                             {"bag", {{"enabled", true}}}};

void BM_HostTick(benchmark::State& state) {
  setenv("DISPLAY", display_name.c_str(), 1);  // the scene watcher's own grabber
  tasks_test::ChoreRig rig;
  rig.channel.alerts = true;
  rig.screen.set_screen(scene::paint(scene::Scene{}));
  const auto host = tasks::make_local_extensions(core::Json{{"enabled", true}}, rig.channel, kEveryChore,
                                                 tasks::TaskServices{rig.clock, rig.log, vision::assets_dir()});
  const double now = rig.clock.now();
  host->tick(rig.screen, tasks_test::kReferenceBox, rig.input, now, "unknown");
  if (host->tick(rig.screen, tasks_test::kReferenceBox, rig.input, now, "unknown") || !rig.sink->messages().empty()) {
    state.SkipWithError("a chore took the step or logged");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(host->tick(rig.screen, tasks_test::kReferenceBox, rig.input, now, "unknown"));
  }
}
BENCHMARK(BM_HostTick)->Unit(benchmark::kMicrosecond)->ComputeStatistics("p95", bench::p95);

// Arguments: client width and height.
void BM_ReadResult(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  scene::Scene painted;
  painted.catch_title = {"Плітка", "0,85 кг"};
  painted.choice_dialog = true;
  painted.noise_sigma = 3.0;
  painted.window = {width, height};
  tasks_test::ChoreRig rig;
  rig.screen.set_screen(scene::paint(painted));
  const auto host = tasks::make_local_extensions(core::Json::object(), rig.channel, core::Json::object(),
                                                 tasks::TaskServices{rig.clock, rig.log, vision::assets_dir()});
  const platform::Box box{0, 0, width, height};
  if (host->read_result(rig.screen, box).value("species", "") != "roach") {
    state.SkipWithError("the painted title was not read as roach");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(host->read_result(rig.screen, box));
}
BENCHMARK(BM_ReadResult)
    ->ArgNames({"w", "h"})
    ->Args({1920, 1080})
    ->Args({1280, 720})
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("p95", bench::p95);

}  // namespace

int main(int argc, char** argv) { return bench::run_under_xvfb(argc, argv, display_name); }
