// Text recognition cost: making an engine, and reading the three kinds of crop the program reads
// (the catch title at 1.0, an inventory weight readout at 3.0, the fish-loss message area at 1.5).
// Run with OMP_THREAD_LIMIT=1 (as the worker runs) and --benchmark_repetitions=15
// --benchmark_report_aggregates_only=true for median and p95; the CPU column is the CPU time.
#include <benchmark/benchmark.h>

#include "platform/text_recognizer.h"
#include "scene/scene.h"
#include "scene/text_element.h"
#include "support/bench_stats.h"
#include "vision/screen_text.h"

namespace {

cv::Mat title_crop() {
  scene::Scene s;
  s.catch_title = {"Оселедець атлантичний", "1,25 кг"};
  s.choice_dialog = true;
  s.noise_sigma = 4.0;
  return scene::paint(s)(cv::Rect(270, 180, 1390, 250)).clone();
}

cv::Mat weight_readout() {
  cv::Mat readout(28, 195, CV_8UC3, cv::Scalar(38, 32, 28));
  scene::draw_text(readout, "0,85 кг", {60, 2}, {scene::TextFont::sans_bold, 18, {220, 220, 220}, 0, {}});
  return readout;
}

cv::Mat loss_area() {
  cv::Mat area = scene::paint({})(cv::Rect(680, 300, 560, 460)).clone();
  scene::draw_text(area, "Риба зірвалась", {120, 200}, {scene::TextFont::sans_bold, 30, {235, 235, 235}, 2});
  return area;
}

void BM_EngineCreation(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(platform::make_text_recognizer());
}

// Argument: which crop (0 title, 1 weight, 2 loss area).
void BM_Read(benchmark::State& state) {
  static const cv::Mat crops[] = {title_crop(), weight_readout(), loss_area()};
  static const double scales[] = {1.0, 3.0, 1.5};
  const auto which = static_cast<std::size_t>(state.range(0));
  vision::ScreenText text;
  text.read(crops[which], scales[which]);  // the engine is made outside the timing
  for (auto _ : state) benchmark::DoNotOptimize(text.read(crops[which], scales[which]));
}

BENCHMARK(BM_EngineCreation)->Unit(benchmark::kMillisecond)->ComputeStatistics("p95", bench::p95);
BENCHMARK(BM_Read)
    ->ArgName("crop")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("p95", bench::p95);

}  // namespace

BENCHMARK_MAIN();
