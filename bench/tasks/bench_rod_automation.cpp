// The rod automation's costs per poll on painted equipment screens: the idle poll (the probe's two
// half-scale grabs), an active poll without text (the full grab, both anchors, the empty-slot
// icons) and its two text reads (the missing-parts message at scale 2, an item description at
// scale 1.5) through the text recognition engine the automation reads with.
// Run with --benchmark_repetitions=15 --benchmark_report_aggregates_only=true for median and p95.
#include <benchmark/benchmark.h>

#include <array>

#include <opencv2/imgproc.hpp>

#include "platform/desktop.h"
#include "scene/scene.h"
#include "scene/text_element.h"
#include "support/bench_stats.h"
#include "support/fake_screen_grabber.h"
#include "tasks/rod_automation.h"
#include "vision/reference_grab.h"
#include "vision/rod/rod_vision.h"
#include "vision/screen_text.h"

namespace {

const platform::Box kBox{0, 0, 1920, 1080};

// The menu with the hook missing, its list open and an item's description beside it.
cv::Mat menu_frame() {
  scene::Scene s;
  s.noise_sigma = 1.5;
  s.rod_menu.emplace();
  s.rod_menu->missing = true;
  s.rod_menu->message = "Не вистачає: котушка, гачок";
  s.rod_menu->slots[3] = scene::RodSlotLook::empty;
  s.rod_menu->list = scene::RodItemList{3, {{}, {}, {}}, 0};
  cv::Mat frame = scene::paint(s);
  const cv::Rect panel(994, 583, 500, 128);
  cv::rectangle(frame, panel, cv::Scalar(36, 32, 30), cv::FILLED);
  const scene::TextStyle style{scene::TextFont::sans, 24, {225, 225, 225}, 0, {}};
  scene::draw_text(frame, "Гачок №12", panel.tl() + cv::Point(16, 16), style);
  scene::draw_text(frame, "Міцний гачок", panel.tl() + cv::Point(16, 64), style);
  return frame;
}

// Argument 0: every poll sees both regions changed (the warning moved by three pixels, the menu's
// strip shown or not in turn), so both are matched; 1: the screen stays the same, so the probe
// takes the scores it kept.
void BM_IdlePoll(benchmark::State& state) {
  const bool unchanged = state.range(0) == 1;
  std::array<test_support::FakeScreenGrabber, 2> screens;
  for (const int turn : {0, 1}) {
    scene::Scene s;
    const bool other = turn == 1 && !unchanged;
    s.rod_warning = other ? cv::Point{53, 653} : cv::Point{50, 650};
    if (other) s.rod_menu.emplace();
    screens[turn].set_screen(scene::paint(s));
  }
  const vision::RodVision vision;
  std::size_t poll = 0;
  for (auto _ : state) benchmark::DoNotOptimize(vision.probe(screens[poll++ % 2], kBox));
}
BENCHMARK(BM_IdlePoll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("p95", bench::p95);

void BM_ActivePollWithoutText(benchmark::State& state) {
  test_support::FakeScreenGrabber screen;
  screen.set_screen(menu_frame());
  const vision::RodVision vision;
  vision::ReferenceGrab grab;
  for (auto _ : state) {
    const cv::Mat& frame = grab.grab(screen, kBox);
    benchmark::DoNotOptimize(vision.anchor(frame, "ready"));
    benchmark::DoNotOptimize(vision.anchor(frame, "missing"));
    benchmark::DoNotOptimize(vision.missing_icons(frame));
  }
}
BENCHMARK(BM_ActivePollWithoutText)->Unit(benchmark::kMillisecond)->ComputeStatistics("p95", bench::p95);

// The menu frame as grabbed from a client of `client` and scaled back to the reference frame.
cv::Mat grabbed_menu(cv::Size client) {
  const cv::Mat frame = menu_frame();
  if (client == frame.size()) return frame;
  cv::Mat shown, reference;
  cv::resize(frame, shown, client, 0, 0, client.width < frame.cols ? cv::INTER_AREA : cv::INTER_LINEAR);
  cv::resize(shown, reference, frame.size(), 0, 0, cv::INTER_AREA);
  return reference;
}

const cv::Size kClients[] = {{1280, 720}, {1366, 768}, {1920, 1080}, {2560, 1440}};

// state.range(0): index into kClients.
void read_region(benchmark::State& state, const cv::Rect& region, double scale) {
  const cv::Size client = kClients[state.range(0)];
  state.SetLabel(std::to_string(client.width) + "x" + std::to_string(client.height));
  const cv::Mat frame = grabbed_menu(client);
  vision::ScreenText text(tasks::rod_text_engine);
  text.read(frame(region), scale);  // the engine is made at the first read
  for (auto _ : state) benchmark::DoNotOptimize(text.read(frame(region), scale));
}

void BM_MessageRead(benchmark::State& state) { read_region(state, cv::Rect(660, 975, 640, 77), 2.0); }
BENCHMARK(BM_MessageRead)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->ComputeStatistics("p95", bench::p95);

// The description region of the hook's slot (its top-left corner at 1534, 503).
void BM_ItemRead(benchmark::State& state) { read_region(state, cv::Rect(984, 563, 936, 400), 1.5); }
BENCHMARK(BM_ItemRead)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->ComputeStatistics("p95", bench::p95);

}  // namespace

BENCHMARK_MAIN();
