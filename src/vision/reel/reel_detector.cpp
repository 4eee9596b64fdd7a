#include "vision/reel/reel_detector.h"

#include <cmath>
#include <limits>

#include "core/pynum.h"
#include "vision/reel/reel_detection.h"

namespace vision {

ReelDetector default_reel_detector() {
  return [](const cv::Mat& image, int x, int y) { return detect_reel(image, x, y); };
}

int truncate_coordinate(double value) {
  constexpr double kLimit = 1.0e9;
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::trunc(core::clamp_low_wins(value, -kLimit, kLimit)));
}

bool has_reading(const core::Json& reading) { return reading.is_object() && !reading.empty(); }

bool color_consistent_or_missing(const core::Json& reading) {
  const core::Json* value = core::json_find(reading, "bar_color_consistent");
  return value == nullptr || core::json_truthy(*value);
}

bool reading_confirms_marker(const core::Json& reading, int x, double marker_cx) {
  constexpr double kFishTolerance = 4.0;
  constexpr double kLeastBarScore = 18.0;
  if (!has_reading(reading)) return false;
  const double fish = core::json_num(reading, "fish", std::numeric_limits<double>::quiet_NaN());
  return std::fabs(x + fish - marker_cx) <= kFishTolerance &&
         core::json_num(reading, "bar_score", 0.0) >= kLeastBarScore && color_consistent_or_missing(reading);
}

}  // namespace vision
