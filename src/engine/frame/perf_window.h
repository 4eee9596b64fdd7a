#pragma once
// The engine's timing statistics over one performance period of 5 s: per observed frame its
// capture time and recognition time, and the hook-phase wave counters.
#include <optional>
#include <vector>

namespace engine {

struct PerfFigures {
  long long frames = 0;
  double fps = 0.0;
  double capture_ms_p50 = 0.0;
  double vision_ms_p50 = 0.0;
  double total_ms_p95 = 0.0;
  long long wave_updates = 0;
  long long wave_repeats = 0;
  double max_unchanged_ms = 0.0;  // to two decimals
};

class PerfWindow {
 public:
  static constexpr double kPeriodSeconds = 5.0;

  explicit PerfWindow(double since) : since_(since) {}

  // A hook-phase frame with a wave stamp: new or repeated picture, and its unchanged age.
  void wave(bool duplicate, double visual_age);
  // One observed frame; closes the period when `decision_at` is 5 s or more after its start and
  // gives its figures (the next period starts at `decision_at`).
  std::optional<PerfFigures> frame(double capture_seconds, double vision_seconds, double decision_at);

 private:
  double since_;
  std::vector<double> capture_;
  std::vector<double> vision_;
  long long wave_updates_ = 0;
  long long wave_repeats_ = 0;
  double wave_max_age_ = 0.0;
};

}  // namespace engine
