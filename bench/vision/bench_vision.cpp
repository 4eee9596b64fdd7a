// Hot paths of the vision foundations: the keep-or-release detector on its strip (beside the same
// find written directly with cv::matchTemplate, for the ratio; target <= 1.1 ms) and the HUD word
// search over a whole frame (coarse), in a 400 x 200 window and in the engine's local boxes (full
// scale, beside the direct form).
// OpenCV runs with two threads, as in the worker. Targets: coarse whole-frame search over the five
// words <= 20 ms p95 (stretch 10 ms); window search <= 1 ms; local boxes 640 x 310 (five words)
// <= 1.5 ms, 640 x 680 (five words) <= 3 ms, 640 x 380 (reel) <= 0.8 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "scene/scene.h"
#include "support/bench_stats.h"
#include "support/direct_fish_choice.h"
#include "support/direct_hud_search.h"
#include "vision/assets.h"
#include "vision/fish_choice_vision.h"
#include "vision/hud_search.h"

namespace {

const std::vector<std::string> kAllWords{"hook", "reel", "cast", "cast_power", "cast_power_day"};

const vision::HudTextSearch& search() {
  static const vision::HudTextSearch instance = [] {
    vision::HudTextSearch::TemplateMap map;
    for (const auto& w : kAllWords) map.emplace_back(w, vision::read_grey_asset(vision::asset_path(w + ".png")));
    return vision::HudTextSearch(map);
  }();
  return instance;
}

cv::Mat grey_frame() {
  scene::Scene s;
  s.words.push_back({"hook", scene::default_word_anchor("hook")});
  s.distractors = 30;
  s.noise_sigma = 5;
  cv::Mat gray;
  cv::cvtColor(scene::paint(s), gray, cv::COLOR_BGR2GRAY);
  return gray;
}

void add_statistics(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("p95", bench::p95);
}

void BM_HudSearchCoarseFullFrame(benchmark::State& state) {
  cv::setNumThreads(2);
  const cv::Mat gray = grey_frame();
  for (auto _ : state) benchmark::DoNotOptimize(search().match(gray, kAllWords, true));
}
BENCHMARK(BM_HudSearchCoarseFullFrame)->Apply(add_statistics);

// The same whole-frame work done the direct way (edge images, half size, cv::matchTemplate per
// template, as the reference implementation does), for a ratio under the same machine load.
void BM_HudSearchCoarseDirectMatching(benchmark::State& state) {
  cv::setNumThreads(2);
  const cv::Mat gray = grey_frame();
  const auto small = search().small();
  for (auto _ : state) {
    cv::Mat half;
    cv::resize(vision::text_edges(gray), half, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
    for (const auto& [name, templ] : small) {
      cv::Mat scores;
      cv::matchTemplate(half, templ, scores, cv::TM_CCOEFF_NORMED);
      double best;
      cv::minMaxLoc(scores, nullptr, &best);
      benchmark::DoNotOptimize(best);
    }
  }
}
BENCHMARK(BM_HudSearchCoarseDirectMatching)->Apply(add_statistics);

void BM_HudSearchWindowAllWords(benchmark::State& state) {
  cv::setNumThreads(2);
  const cv::Mat gray = grey_frame();
  const cv::Mat window = gray(cv::Rect(scene::default_word_anchor("hook") - cv::Point(140, 85), cv::Size(400, 200)));
  for (auto _ : state) benchmark::DoNotOptimize(search().match(window, kAllWords, false));
}
BENCHMARK(BM_HudSearchWindowAllWords)->Apply(add_statistics);

void BM_HudSearchWindowOneWord(benchmark::State& state) {
  cv::setNumThreads(2);
  const cv::Mat gray = grey_frame();
  const cv::Mat window = gray(cv::Rect(scene::default_word_anchor("hook") - cv::Point(140, 85), cv::Size(400, 200)));
  const std::vector<std::string> hook{"hook"};
  for (auto _ : state) benchmark::DoNotOptimize(search().match(window, hook, false));
}
BENCHMARK(BM_HudSearchWindowOneWord)->Apply(add_statistics);

// The word search in the boxes the engine searches around the last HUD position (220 px left of
// the anchor to 420 px right; 160 px above and 150 below for hook, 260 above and down to the
// frame's foot for reel, 160 above and 520 below for cast power), beside the direct form
// (edge image, cv::matchTemplate and cv::minMaxLoc per name) on the same box.
struct LocalBox {
  cv::Mat gray;
  std::vector<std::string> names;
};

LocalBox local_box(int variant) {
  const char* word = variant == 0 ? "hook" : variant == 1 ? "cast_power" : "reel";
  scene::Scene s;
  s.words.push_back({word, scene::default_word_anchor(word)});
  s.distractors = 30;
  s.noise_sigma = 5;
  cv::Mat gray;
  cv::cvtColor(scene::paint(s), gray, cv::COLOR_BGR2GRAY);
  const cv::Point anchor = scene::default_word_anchor(word);
  const cv::Rect box = variant == 0   ? cv::Rect(anchor.x - 220, anchor.y - 160, 640, 310)
                       : variant == 1 ? cv::Rect(anchor.x - 220, anchor.y - 287, 640, 680)
                                      : cv::Rect(anchor.x - 220, anchor.y - 260, 640, 380);
  return {gray(box), variant == 2 ? std::vector<std::string>{"reel"} : kAllWords};
}

void label_local_box(benchmark::State& state) {
  static const char* const labels[] = {"640x310 five words", "640x680 five words", "640x380 reel"};
  state.SetLabel(labels[state.range(0)]);
}

void BM_HudSearchLocalBox(benchmark::State& state) {
  cv::setNumThreads(2);
  const LocalBox box = local_box(static_cast<int>(state.range(0)));
  label_local_box(state);
  for (auto _ : state) benchmark::DoNotOptimize(search().match(box.gray, box.names, false));
}
BENCHMARK(BM_HudSearchLocalBox)->DenseRange(0, 2)->Apply(add_statistics);

void BM_PlainHudSearchLocalBox(benchmark::State& state) {
  cv::setNumThreads(2);
  const LocalBox box = local_box(static_cast<int>(state.range(0)));
  label_local_box(state);
  const auto ours = search().match(box.gray, box.names, false);
  const auto plain = test_support::direct_hud_search(search(), box.gray, box.names);
  bool same = ours.size() == plain.size();
  for (std::size_t i = 0; same && i < ours.size(); ++i)
    same = ours[i].name == plain[i].name && ours[i].x == plain[i].x && ours[i].y == plain[i].y &&
           std::abs(ours[i].score - plain[i].score) <= 1e-4;
  if (!same) {
    state.SkipWithError("the plain search finds other words");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(test_support::direct_hud_search(search(), box.gray, box.names));
}
BENCHMARK(BM_PlainHudSearchLocalBox)->DenseRange(0, 2)->Apply(add_statistics);

// The strip with the dialog (inventory full), or without it (water and distractors), as the engine
// sees it on most of its probes.
cv::Mat choice_region(bool dialog) {
  scene::Scene s;
  s.choice_dialog = dialog;
  s.inventory_full = true;
  s.distractors = dialog ? 0 : 30;
  s.noise_sigma = 5;
  return scene::paint(s)(scene::kChoiceRegion).clone();
}

void BM_FishChoiceFind(benchmark::State& state) {
  cv::setNumThreads(2);
  const vision::FishChoiceVision detector;
  const cv::Mat region = choice_region(true);
  for (auto _ : state) benchmark::DoNotOptimize(detector.find(region));
}
BENCHMARK(BM_FishChoiceFind)->Apply(add_statistics);

void BM_FishChoiceFindNoDialog(benchmark::State& state) {
  cv::setNumThreads(2);
  const vision::FishChoiceVision detector;
  const cv::Mat region = choice_region(false);
  for (auto _ : state) benchmark::DoNotOptimize(detector.find(region));
}
BENCHMARK(BM_FishChoiceFindNoDialog)->Apply(add_statistics);

void BM_PlainFishChoiceFindNoDialog(benchmark::State& state) {
  cv::setNumThreads(2);
  const vision::FishChoiceVision detector;
  const cv::Mat region = choice_region(false);
  if (detector.find(region) || test_support::direct_fish_choice(detector, region)) {
    state.SkipWithError("a dialog is seen on the empty strip");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(test_support::direct_fish_choice(detector, region));
}
BENCHMARK(BM_PlainFishChoiceFindNoDialog)->Apply(add_statistics);

void BM_PlainFishChoiceFind(benchmark::State& state) {
  cv::setNumThreads(2);
  const vision::FishChoiceVision detector;
  const cv::Mat region = choice_region(true);
  const auto ours = detector.find(region);
  const auto plain = test_support::direct_fish_choice(detector, region);
  if (!ours || !plain || ours->keep.x != plain->keep.x || ours->keep.y != plain->keep.y ||
      ours->release.x != plain->release.x || ours->release.y != plain->release.y ||
      std::abs(ours->score - plain->score) > 1e-4 || ours->inventory_full != plain->inventory_full) {
    state.SkipWithError("the plain find reads another dialog");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(test_support::direct_fish_choice(detector, region));
}
BENCHMARK(BM_PlainFishChoiceFind)->Apply(add_statistics);

}  // namespace

BENCHMARK_MAIN();
