// The equipment menu vision: the idle probe (two small grabs at half scale), the menu check on a
// whole reference frame, and one item-name test. OpenCV runs with two threads, as in the worker.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include "platform/desktop.h"
#include "scene/scene.h"
#include "support/bench_stats.h"
#include "support/fake_screen_grabber.h"
#include "tasks/rod_catalogue.h"
#include "vision/rod/rod_vision.h"

namespace {

const vision::RodVision& rod() {
  static const vision::RodVision instance;
  return instance;
}

cv::Mat menu_frame() {
  scene::Scene s;
  s.rod_menu.emplace();
  s.rod_menu->missing = true;
  s.rod_menu->message = "Не вистачає: гачок";
  s.rod_menu->slots[3] = scene::RodSlotLook::empty;
  s.noise_sigma = 2.0;
  return scene::paint(s);
}

void add_statistics(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("p95", bench::p95);
}

void BM_RodProbe(benchmark::State& state) {
  cv::setNumThreads(2);
  test_support::FakeScreenGrabber screen;
  screen.set_screen(menu_frame());
  const platform::Box box{0, 0, 1920, 1080};
  for (auto _ : state) benchmark::DoNotOptimize(rod().probe(screen, box));
}
BENCHMARK(BM_RodProbe)->Apply(add_statistics);

void BM_RodAnchorAndMissingIcons(benchmark::State& state) {
  cv::setNumThreads(2);
  const cv::Mat frame = menu_frame();
  for (auto _ : state) {
    benchmark::DoNotOptimize(rod().anchor(frame, "ready"));
    benchmark::DoNotOptimize(rod().anchor(frame, "missing"));
    benchmark::DoNotOptimize(rod().missing_icons(frame));
  }
}
BENCHMARK(BM_RodAnchorAndMissingIcons)->Apply(add_statistics);

void BM_ItemMatches(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(tasks::item_matches("Котушка «Струмковий бігун»", "Катушка «Струмковий 6ігун» x1"));
}
BENCHMARK(BM_ItemMatches)->Unit(benchmark::kMicrosecond)->ComputeStatistics("p95", bench::p95);

}  // namespace

BENCHMARK_MAIN();
