// The engine vision's frame search on painted 1920 x 1080 frames, one call per measurement, with
// OpenCV on two threads as in the worker. The engine loop has 16.7 ms per frame at 60 fps for
// capture, vision, control, input and reporting.
//   tracking a hook or a reel anchor (the common frame): target p95 <= 3 ms;
//   the whole-frame search with the HUD word search, after a reset (at most every 0.1 s while
//   searching): target p95 <= 30 ms, stretch <= 15 ms;
//   the same whole-frame candidate search done plainly with cv::matchTemplate, for the ratio;
//   the local candidate searches near an anchor (640 x 310 and 640 x 680 with every template,
//   640 x 380 with the reel template alone): target median <= 4, 8 and 2 ms, each beside the
//   same search done plainly with cv::matchTemplate on the same frame and box.
// Each benchmark reports mean, median, stddev and p95 over its repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "app/profile_store.h"
#include "core/clock.h"
#include "core/json.h"
#include "core/pynum.h"
#include "direct_local_match.h"
#include "direct_whole_frame_match.h"
#include "scene/bite_line.h"
#include "scene/scene.h"
#include "scene_reel/reel_hud.h"
#include "vision/cast/aim_rings.h"
#include "vision/engine/anchor_match.h"
#include "vision/engine/search_box.h"
#include "vision/engine/vision.h"
#include "vision/hud_search.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

void per_call(benchmark::internal::Benchmark* b, int calls) {
  b->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1)
      ->Repetitions(calls)
      ->ReportAggregatesOnly(true)
      ->ComputeStatistics("p95", [](const std::vector<double>& v) { return core::percentile_linear(v, 95.0); });
}

// Noisy water with distractors and the element drawn by `draw` over them.
cv::Mat painted(void (*draw)(cv::Mat&)) {
  cv::Mat base = scene::paint(scene::Scene{});
  scene::draw_distractors(base, 30, 5);
  draw(base);
  scene::Scene s;
  s.background = base;
  s.noise_sigma = 5.0;
  return scene::paint(s);
}

void draw_hook(cv::Mat& frame) {
  const cv::Point at = scene::default_word_anchor("hook");
  scene::draw_word(frame, {"hook", at});
  scene::BiteLine line;
  line.waves = {scene::flat_wave(40, 4, 7, 200), scene::hump_wave(90, 24, 26)};
  scene::draw_bite_line(frame, at, line);
}

void draw_reel(cv::Mat& frame) {
  scene::draw_word(frame, {"reel", scene::default_word_anchor("reel")});
  scene::draw_reel_hud(frame, scene::ReelHud{});
}

// A Vision on a fake clock (the rings too) that moves one frame per call.
struct Rig {
  Rig() {
    vision::VisionServices services;
    services.clock = &clock;
    services.rings = [this](const cv::Mat& image) { return vision::aim_rings(image, rings, clock); };
    v = std::make_unique<vision::Vision>(app::ENGINE_CONFIG(), std::move(services));
  }
  vision::Detection next(const cv::Mat& frame) {
    clock.advance(kFrameSeconds);
    return v->find(frame);
  }
  core::FakeClock clock{100.0};
  vision::RingCentreState rings;
  std::unique_ptr<vision::Vision> v;
};

std::string scope_of(const Rig& rig) { return rig.v->last_diagnostic.value("search_scope", ""); }

void tracking(benchmark::State& state, void (*draw)(cv::Mat&), const char* phase, const char* scope) {
  cv::setNumThreads(2);
  const cv::Mat frame = painted(draw);
  Rig rig;
  if (rig.next(frame).phase != phase || rig.next(frame).phase != phase || scope_of(rig) != scope) {
    state.SkipWithError("the painted frame is not tracked as expected");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(rig.next(frame));
  if (scope_of(rig) != scope) state.SkipWithError("tracking was lost");
}

void BM_FindTrackingHook(benchmark::State& state) { tracking(state, draw_hook, "hook", "tracked_text"); }
BENCHMARK(BM_FindTrackingHook)->Apply([](auto* b) { per_call(b, 300); });

void BM_FindTrackingReel(benchmark::State& state) { tracking(state, draw_reel, "reel", "verified_reel_pixels"); }
BENCHMARK(BM_FindTrackingReel)->Apply([](auto* b) { per_call(b, 300); });

void BM_FindWholeFrameSearch(benchmark::State& state) {
  cv::setNumThreads(2);
  const cv::Mat frame = painted(draw_hook);
  Rig rig;
  for (auto _ : state) {
    rig.v->reset();
    benchmark::DoNotOptimize(rig.next(frame));
  }
  if (scope_of(rig) != "whole_frame" || !rig.v->last) state.SkipWithError("no whole-frame hit");
}
BENCHMARK(BM_FindWholeFrameSearch)->Apply([](auto* b) { per_call(b, 60); });

// The whole-frame candidate search alone (Vision::match with the coarse stage).
void BM_WholeFrameMatch(benchmark::State& state) {
  cv::setNumThreads(2);
  const cv::Mat frame = painted(draw_hook);
  Rig rig;
  for (auto _ : state)
    benchmark::DoNotOptimize(rig.v->match(frame, {0, 0, 1920, 1080}, vision::Vision::template_names(), true));
}
BENCHMARK(BM_WholeFrameMatch)->Apply([](auto* b) { per_call(b, 60); });

void BM_PlainMatchTemplateWholeFrameMatch(benchmark::State& state) {
  cv::setNumThreads(2);
  const cv::Mat frame = painted(draw_hook);
  Rig rig;
  const auto ours = rig.v->match(frame, {0, 0, 1920, 1080}, vision::Vision::template_names(), true);
  const auto plain = vision_direct::direct_whole_frame_match(frame, *rig.v);
  if (ours.size() != plain.size() || ours[0].x != plain[0].x || ours[0].y != plain[0].y) {
    state.SkipWithError("the plain search finds other candidates");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(vision_direct::direct_whole_frame_match(frame, *rig.v));
}
BENCHMARK(BM_PlainMatchTemplateWholeFrameMatch)->Apply([](auto* b) { per_call(b, 30); });

// The local candidate searches of the frame search near an anchor (Vision::match without the
// coarse stage), at the box sizes the engine uses: around the hook word (640 x 310), around the
// cast-power word with a cast anchor 110 px higher, so that the box (640 x 680) stays inside the
// frame, and the reel template alone in reel context, where the frame's bottom cuts the box to
// 640 x 380.
struct LocalCase {
  void (*draw)(cv::Mat&);
  const char* word;
  cv::Point offset;
  bool reel_context;
  bool cast_anchor;
};

vision::SearchBox local_box_of(const LocalCase& c) {
  const cv::Point at = scene::default_word_anchor(c.word) + c.offset;
  return vision::local_box(at.x, at.y, c.reel_context, c.cast_anchor, 1920, 1080);
}

std::vector<std::string> local_names(const LocalCase& c) {
  return c.reel_context ? std::vector<std::string>{"reel"} : vision::Vision::template_names();
}

void local_match(benchmark::State& state, const LocalCase& c, bool plain) {
  cv::setNumThreads(2);
  const cv::Mat frame = painted(c.draw);
  Rig rig;
  const vision::SearchBox box = local_box_of(c);
  const auto names = local_names(c);
  const auto ours = rig.v->match(frame, box, names);
  const auto direct = vision_direct::direct_local_match(frame, box, names, *rig.v);
  if (ours.size() != direct.size() || ours[0].x != direct[0].x || ours[0].y != direct[0].y) {
    state.SkipWithError("the plain search finds other candidates");
    return;
  }
  state.SetLabel(std::to_string(box.x2 - box.x1) + "x" + std::to_string(box.y2 - box.y1));
  for (auto _ : state) {
    if (plain) {
      benchmark::DoNotOptimize(vision_direct::direct_local_match(frame, box, names, *rig.v));
    } else {
      benchmark::DoNotOptimize(rig.v->match(frame, box, names));
    }
  }
}

const LocalCase kNearHook{draw_hook, "hook", {0, 0}, false, false};
const LocalCase kNearCastPower{draw_hook, "cast_power", {0, -110}, false, true};
const LocalCase kNearReel{draw_reel, "reel", {0, 0}, true, false};

void BM_LocalMatch640x310(benchmark::State& state) { local_match(state, kNearHook, false); }
BENCHMARK(BM_LocalMatch640x310)->Apply([](auto* b) { per_call(b, 60); });
void BM_PlainMatchTemplateLocalMatch640x310(benchmark::State& state) { local_match(state, kNearHook, true); }
BENCHMARK(BM_PlainMatchTemplateLocalMatch640x310)->Apply([](auto* b) { per_call(b, 30); });

void BM_LocalMatch640x680(benchmark::State& state) { local_match(state, kNearCastPower, false); }
BENCHMARK(BM_LocalMatch640x680)->Apply([](auto* b) { per_call(b, 60); });
void BM_PlainMatchTemplateLocalMatch640x680(benchmark::State& state) { local_match(state, kNearCastPower, true); }
BENCHMARK(BM_PlainMatchTemplateLocalMatch640x680)->Apply([](auto* b) { per_call(b, 30); });

void BM_LocalMatchReel640x380(benchmark::State& state) { local_match(state, kNearReel, false); }
BENCHMARK(BM_LocalMatchReel640x380)->Apply([](auto* b) { per_call(b, 60); });
void BM_PlainMatchTemplateLocalMatchReel640x380(benchmark::State& state) { local_match(state, kNearReel, true); }
BENCHMARK(BM_PlainMatchTemplateLocalMatchReel640x380)->Apply([](auto* b) { per_call(b, 30); });

}  // namespace

BENCHMARK_MAIN();
