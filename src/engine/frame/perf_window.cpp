#include "engine/frame/perf_window.h"

#include <algorithm>

#include "core/pynum.h"

namespace engine {

void PerfWindow::wave(bool duplicate, double visual_age) {
  if (duplicate) {
    ++wave_repeats_;
  } else {
    ++wave_updates_;
  }
  wave_max_age_ = std::max(wave_max_age_, visual_age);
}

std::optional<PerfFigures> PerfWindow::frame(double capture_seconds, double vision_seconds, double decision_at) {
  capture_.push_back(capture_seconds * 1000);
  vision_.push_back(vision_seconds * 1000);
  const double elapsed = decision_at - since_;
  if (elapsed < kPeriodSeconds) return std::nullopt;

  std::vector<double> totals(capture_.size());
  for (std::size_t i = 0; i < capture_.size(); ++i) totals[i] = capture_[i] + vision_[i];
  PerfFigures out;
  out.frames = static_cast<long long>(capture_.size());
  out.fps = static_cast<double>(out.frames) / elapsed;
  out.capture_ms_p50 = core::median_mean(capture_);
  out.vision_ms_p50 = core::median_mean(vision_);
  out.total_ms_p95 = core::percentile_linear(std::move(totals), 95);
  out.wave_updates = wave_updates_;
  out.wave_repeats = wave_repeats_;
  out.max_unchanged_ms = core::round_places(wave_max_age_ * 1000.0, 2);

  capture_.clear();
  vision_.clear();
  wave_updates_ = wave_repeats_ = 0;
  wave_max_age_ = 0.0;
  since_ = decision_at;
  return out;
}

}  // namespace engine
