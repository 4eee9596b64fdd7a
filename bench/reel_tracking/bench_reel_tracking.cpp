// Cost of the reel vision on painted HUD frames: one-frame detection on each of its roads, one
// tracker read, and the worst-case searches for a lost anchor. Every call is timed on its own and
// the median and the 99th percentile of the calls are reported as counters (microseconds).
// Targets: detect_reel <= 2 ms at the 99th percentile; a recovery search <= 15 ms in its worst
// case (the engine vision stops new previews 0.03 s into a frame search).
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "core/json.h"
#include "core/pynum.h"
#include "scene/scene.h"
#include "scene_reel/reel_hud.h"
#include "vision/reel/anchor_recovery.h"
#include "vision/reel/reel_detection.h"
#include "vision/reel/reel_hud_location.h"
#include "vision/reel/reel_tracker.h"

namespace {

using Clock = std::chrono::steady_clock;

void add_noise(cv::Mat& frame, std::uint64_t seed) {
  cv::Mat noise(frame.size(), CV_16SC3);
  cv::RNG rng(seed);
  rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(3.0));
  cv::Mat wide;
  frame.convertTo(wide, CV_16SC3);
  wide += noise;
  wide.convertTo(frame, CV_8UC3);
}

const cv::Mat& water() {
  static const cv::Mat frame = scene::paint(scene::Scene{});
  return frame;
}

cv::Mat painted(const scene::ReelHud& hud, std::uint64_t seed = 7) {
  cv::Mat frame = water().clone();
  scene::draw_reel_hud(frame, hud);
  add_noise(frame, seed);
  return frame;
}

// Times each call of `run` and reports the median and the 99th percentile of the calls.
void timed(benchmark::State& state, const std::function<void()>& run) {
  std::vector<double> micros;
  for (auto _ : state) {
    const auto start = Clock::now();
    run();
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  state.counters["median_us"] = core::percentile_linear(micros, 50.0);
  state.counters["p99_us"] = core::percentile_linear(micros, 99.0);
}

scene::ReelHud opaque_hud() {
  scene::ReelHud hud;
  hud.bar_colour = {150, 205, 215};
  hud.bar_opacity = 1.0;
  return hud;
}

// The roads of detect_reel, by argument 0..4.
enum Road { overlay_free, overlay_tracked, paired_edges, overlay_fallback, green_retry };

void BM_DetectReel(benchmark::State& state) {
  const auto road = static_cast<Road>(state.range(0));
  scene::ReelHud hud = road == paired_edges || road == green_retry ? opaque_hud() : scene::ReelHud{};
  if (road == overlay_fallback) hud.marker_colour = scene::MarkerColour::red;  // on the bar
  cv::Mat frame = painted(hud);
  if (road == green_retry) {
    // A black band over part of the bar's rows: the first paired search fails.
    cv::rectangle(frame, cv::Rect(hud.anchor.x + hud.bar_left, hud.anchor.y + hud.bar_top + 7, hud.bar_width, 5),
                  cv::Scalar(0, 0, 0), cv::FILLED);
    scene::ReelHud marker = hud;
    marker.panel = marker.track = marker.bar = false;
    marker.progress = 0.0;
    scene::draw_reel_hud(frame, marker);
  }
  vision::ReelDetectOptions options;
  if (road == overlay_tracked) {
    options.previous_bar = 151.0;
    options.bar_range = vision::BarRange{140.0, 162.0};
    options.bar_width = vision::BarWidthArg::of(62.0);
    const core::Json first = vision::detect_reel(frame, hud.anchor.x, hud.anchor.y);
    options.hint = vision::OverlayHint{first["overlay_top"].get<int>(), first["overlay_amplitude"].get<double>()};
  }
  if (road == paired_edges || road == green_retry) {
    options.bar_width = vision::BarWidthArg::forbid_overlay();
    options.legacy_width = 62.0;
  }
  core::Json diagnostic;
  const core::Json check = vision::detect_reel(frame, hud.anchor.x, hud.anchor.y, options, &diagnostic);
  if (check.empty()) state.SkipWithError("the fixture gives no reading");
  state.SetLabel(check.empty() ? "none" : check["method"].get<std::string>());
  timed(state, [&] {
    benchmark::DoNotOptimize(vision::detect_reel(frame, hud.anchor.x, hud.anchor.y, options, &diagnostic));
  });
}

// Tracker reads at 60 frames per second on a bar sweeping back and forth.
void BM_ReelTrackerRead(benchmark::State& state) {
  std::vector<cv::Mat> frames;
  for (int k = 0; k < 24; ++k) {
    scene::ReelHud hud;
    hud.bar_left = 20 + 4 * (k < 12 ? k : 24 - k);
    hud.marker_left = hud.bar_left + 28;
    frames.push_back(painted(hud, static_cast<std::uint64_t>(k + 1)));
  }
  const cv::Point anchor = scene::ReelHud{}.anchor;
  vision::ReelTracker tracker;
  double now = 0.0;
  std::size_t k = 0;
  timed(state, [&] {
    benchmark::DoNotOptimize(tracker.read(frames[k++ % frames.size()], anchor.x, anchor.y, now));
    now += 1.0 / 60;
  });
}

// A frame on which both searches for a lost anchor do the most work they can: three fish markers
// with icons, 40 columns apart, proposing the rows y, y + 1 and y + 2, and progress runs proposing the
// columns x + 5, x - 40 and x + 40 (the column x itself reads the first run). The recovery tries
// four columns with six rows each, the location three stems with two columns each.
cv::Mat worst_frame(cv::Point previous) {
  scene::Scene s;
  s.background = cv::Mat(108, 192, CV_8UC3, cv::Scalar(80, 90, 95));
  cv::Mat frame = scene::paint(s);
  for (cv::Point shift : {cv::Point(0, 0), cv::Point(40, 1), cv::Point(80, 2)}) {
    scene::ReelHud stem;
    stem.anchor = previous + shift;
    stem.panel = stem.track = stem.bar = false;
    stem.progress = 0.0;
    scene::draw_reel_hud(frame, stem);
  }
  for (int column : {previous.x + 5, previous.x - 40, previous.x + 40})
    cv::rectangle(frame, cv::Rect(column - 50, previous.y - 16, 20, 5), cv::Scalar(60, 210, 60), cv::FILLED);
  add_noise(frame, 3);
  return frame;
}

// The engine vision's detector: a tracker preview per anchor, none after the budget of 0.03 s
// (the first preview of a search is always made). Every reading is refused here, so the search
// goes on.
struct PreviewDetector {
  vision::ReelTracker tracker;
  bool budget = true;
  Clock::time_point started;
  int in_search = 0;
  long long total = 0;

  vision::ReelDetector detector() {
    return [this](const cv::Mat& image, int x, int y) {
      if (budget && in_search > 0 && Clock::now() - started > std::chrono::milliseconds(30))
        return core::Json::object();
      ++in_search;
      ++total;
      benchmark::DoNotOptimize(tracker.preview(image, x, y, 1.0));
      return core::Json::object();
    };
  }
  void start() {
    started = Clock::now();
    in_search = 0;
  }
};

using AnchorSearchFn = std::function<vision::AnchorSearch(const cv::Mat&, cv::Point, const vision::ReelDetector&)>;

// Arg 0: every preview made; arg 1: the engine's preview budget applies.
void worst_case(benchmark::State& state, const AnchorSearchFn& search) {
  const cv::Point previous{835, 900};
  const cv::Mat frame = worst_frame(previous);
  PreviewDetector previews;
  previews.budget = state.range(0) != 0;
  const vision::ReelDetector detector = previews.detector();
  timed(state, [&] {
    previews.start();
    benchmark::DoNotOptimize(search(frame, previous, detector));
  });
  state.counters["previews"] = static_cast<double>(previews.total) / static_cast<double>(state.iterations());
}

void BM_RecoveryWorstCase(benchmark::State& state) {
  worst_case(state, [](const cv::Mat& frame, cv::Point at, const vision::ReelDetector& detector) {
    return vision::recover_recent_anchor(frame, at.x, at.y, 1.0, 0.5, detector);
  });
}

void BM_LocationWorstCase(benchmark::State& state) {
  worst_case(state, [](const cv::Mat& frame, cv::Point at, const vision::ReelDetector& detector) {
    return vision::locate_reel_hud(frame, at.x, at.y, detector);
  });
}

// The usual recovery: the HUD moved a little and is confirmed at the first preview.
void BM_RecoveryFound(benchmark::State& state) {
  const cv::Point previous{835, 900};
  scene::ReelHud hud;
  hud.anchor = previous + cv::Point(30, 10);
  scene::Scene s;
  s.background = cv::Mat(108, 192, CV_8UC3, cv::Scalar(80, 90, 95));
  cv::Mat frame = scene::paint(s);
  scene::draw_reel_hud(frame, hud);
  add_noise(frame, 5);
  vision::ReelTracker tracker;
  const vision::ReelDetector detector = [&tracker](const cv::Mat& image, int x, int y) {
    return tracker.preview(image, x, y, 1.0).reading;
  };
  if (!vision::recover_recent_anchor(frame, previous.x, previous.y, 1.0, 0.5, detector).found)
    state.SkipWithError("the HUD is not found again");
  timed(state, [&] {
    benchmark::DoNotOptimize(vision::recover_recent_anchor(frame, previous.x, previous.y, 1.0, 0.5, detector));
  });
}

}  // namespace

BENCHMARK(BM_DetectReel)
    ->ArgName("road")
    ->DenseRange(overlay_free, green_retry)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5);
BENCHMARK(BM_ReelTrackerRead)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_RecoveryWorstCase)->ArgName("budget")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LocationWorstCase)->ArgName("budget")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RecoveryFound)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// The worker runs OpenCV with two threads; so does this program.
int main(int argc, char** argv) {
  cv::setNumThreads(2);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
