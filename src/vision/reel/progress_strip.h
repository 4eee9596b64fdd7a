#pragma once
// The catch-progress strip in the lowest rows of the reel HUD: one frame's reading of how far it is
// filled, and a monitor of its trend that notices when the fill keeps falling although a green fish
// marker sits at the bar's centre, and then asks for the reel to be acquired again.
#include <deque>
#include <optional>
#include <utility>

#include "core/json.h"

namespace cv {
class Mat;
}

namespace vision {

// {"fraction", "color", "pixels", "row", "height"} of the widest filled segment that starts within
// 8 columns of the strip's left end (rows y - 22 .. y - 6, columns x - 50 .. x + 249 of the frame),
// or none when the anchor is too near the frame's edge, the strip is cut off or nothing qualifies.
std::optional<core::Json> read_progress(const cv::Mat& image, int x, int y);

// Progress readings of the last 1.2 s and the current feedback conflict. A plain value: copying it
// copies its samples and its conflict start.
class ProgressMonitor {
 public:
  ProgressMonitor() { reset(); }

  void reset();

  // The progress report for a reading (`observation`) at `now`, compared with the reel reading of
  // the same frame (`geometry`: "error" required, "bar_width" 50 when missing, "marker_color"):
  // the reading's entries followed by "trend", "change", "window_seconds", "geometry_inside",
  // "feedback_conflict" and "reacquire_requested". None, and no change, without a reading.
  std::optional<core::Json> observe(const std::optional<core::Json>& observation, double now,
                                    const core::Json& geometry);

  const std::deque<std::pair<double, double>>& samples() const { return samples_; }
  std::optional<double> conflict_since() const { return conflict_since_; }

 private:
  std::deque<std::pair<double, double>> samples_;  // (time, fraction), oldest first
  std::optional<double> conflict_since_;
};

}  // namespace vision
