// The line-length reader on the engine's per-frame path (at most every 0.08 s in the hook phase).
// Fixed path: a clean readout that the fixed-threshold reader and the grey label pass decide.
// Worst case: a stray dot under a digit makes the fixed reader and all five daylight passes
// classify every glyph and fail; the contrast reader, which drops dots over tall boxes, reads the
// numbers; bands across the label leave the state to the prefix pass. Target: worst case <= 5 ms.
// OpenCV runs with two threads, as in the worker.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <opencv2/core.hpp>

#include "scene/line_readout.h"
#include "scene/scene.h"
#include "support/bench_stats.h"
#include "vision/detection.h"
#include "vision/line/glyph_cut.h"
#include "vision/line/line_length_vision.h"

namespace {

const cv::Point kAnchor(810, 860);
const vision::Detection kHook("hook", 0.9, kAnchor.x, kAnchor.y);

vision::LineLengthVision& reader() {
  static vision::LineLengthVision instance;
  return instance;
}

cv::Mat clean_frame() {
  cv::Mat frame = scene::paint(scene::Scene{});
  scene::draw_word(frame, {"hook", kAnchor});
  scene::draw_line_readout(frame, kAnchor, scene::LineReadout{});
  return frame;
}

cv::Mat worst_frame() {
  cv::Mat frame = clean_frame();
  cv::Mat crop = frame(cv::Rect(kAnchor.x + vision::kReadoutLeft, kAnchor.y + vision::kReadoutTop,
                                vision::kReadoutColumns, vision::kReadoutRows));
  // A 3 x 2 dot just below the last "0" of "12.5m/150.0m" (its eleventh glyph).
  const auto boxes = vision::sorted_components(vision::fixed_threshold_mask(crop), 3);
  const vision::GlyphBox& zero = boxes.at(10);
  for (int dy : {1, 2})
    for (int dx : {-1, 0, 1})
      crop.at<cv::Vec3b>(zero.bottom() + dy, zero.left + zero.width / 2 + dx) = cv::Vec3b(232, 232, 232);
  // Bright bands 8 columns wide across the label.
  cv::Mat label = frame(cv::Rect(kAnchor.x + vision::kLabelLeft, kAnchor.y + vision::kLabelTop, vision::kLabelColumns,
                                 vision::kLabelRows));
  for (int r = 0; r < label.rows; ++r)
    for (int c = 8; c < label.cols; c += 16)
      for (int k = c; k < std::min(c + 8, label.cols); ++k)
        for (int ch = 0; ch < 3; ++ch)
          label.at<cv::Vec3b>(r, k)[ch] = cv::saturate_cast<uchar>(label.at<cv::Vec3b>(r, k)[ch] + 120);
  return frame;
}

// Fails the benchmark unless the frame takes the path it stands for.
void expect_path(const cv::Mat& frame, const char* digits_method, double max_status_score) {
  const auto observation = reader().read(frame, kHook);
  const core::Json& d = *reader().last_diagnostic();
  if (!observation || d.at("digits").at("method") != digits_method ||
      observation->at("status_score").get<double>() > max_status_score)
    throw std::runtime_error("unexpected path: " + d.dump());
}

void add_statistics(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMicrosecond)->UseRealTime()->ComputeStatistics("p95", bench::p95);
}

void BM_LineReadFixedPath(benchmark::State& state) {
  cv::setNumThreads(2);
  const cv::Mat frame = clean_frame();
  expect_path(frame, "original_threshold", 1.0);
  for (auto _ : state) benchmark::DoNotOptimize(reader().read(frame, kHook));
}
BENCHMARK(BM_LineReadFixedPath)->Apply(add_statistics);

void BM_LineReadWorstCase(benchmark::State& state) {
  cv::setNumThreads(2);
  const cv::Mat frame = worst_frame();
  // The contrast reader answers; a prefix score (below the edge pass's 0.78) decides the state.
  expect_path(frame, "local_contrast_glyphs", 0.78);
  for (auto _ : state) benchmark::DoNotOptimize(reader().read(frame, kHook));
}
BENCHMARK(BM_LineReadWorstCase)->Apply(add_statistics);

}  // namespace

BENCHMARK_MAIN();
