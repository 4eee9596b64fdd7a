#pragma once
// The reel tracker: follows the reeling HUD from frame to frame around the one-frame reel
// detection. It predicts the bar from its last reading and smoothed velocity, confines the bar to a
// plausible range once three readings in a row were accepted, learns the bar width from reliable
// overlay readings (with a periodic audit against free measurements), hints the overlay's row and
// opacity, falls back to freer detections when the constrained one fails, confirms abrupt jumps by
// a second sighting, and watches the catch-progress strip.
//
// A plain value: copying a tracker copies everything it has learnt, and the copy shares nothing
// with the original. `preview` reads on such a copy; the engine vision commits a preview by
// assigning the trial to its tracker.
#include <optional>
#include <vector>

#include "core/json.h"
#include "vision/reel/progress_strip.h"
#include "vision/reel/reel_marker.h"

namespace cv {
class Mat;
}

namespace vision {

struct ReelPreview;

class ReelTracker {
 public:
  // A time and a bar position (anchor-relative column).
  struct TimedBar {
    double time = 0.0;
    double bar = 0.0;
  };
  struct Anchor {
    int x = 0;
    int y = 0;
  };
  struct Hint {
    int overlay_top = 0;
    double overlay_amplitude = 0.0;
  };
  struct WidthChallenge {
    double time = 0.0;
    double width = 0.0;
  };

  ReelTracker() { reset(); }

  // Forgets everything: no last reading or anchor, velocity 0, a new monitor, empty width history
  // and challenges, no pending jump or hint, an empty diagnostic map.
  void reset();

  // The learnt bar width: the median of `widths` once it holds 5 values, else none.
  std::optional<double> bar_width() const;

  // The reel reading at the anchor (x, y) of the 8-bit BGR frame taken at `now` (monotonic
  // seconds), with the tracker's keys added, or the empty map. `last_diagnostic` says why.
  core::Json read(const cv::Mat& image, int x, int y, double now);

  // `read` on a copy of this tracker (with its own empty diagnostic map); this one is unchanged.
  ReelPreview preview(const cv::Mat& image, int x, int y, double now) const;

  // The width audit that `read` runs after each accepted reading with the width it started with:
  // at every 10th call with a width, a free overlay measurement that disagrees with the width by
  // more than 4 px is a challenge; three challenges within 1.5 s that agree among themselves
  // within 4 px replace the learnt width by their median.
  void audit_width(const cv::Mat& image, int x, int y, double now, std::optional<double> width);

  // State, readable by the engine vision and the diagnostics.
  std::optional<TimedBar> last;  // the last accepted reading
  std::optional<Anchor> anchor;  // its anchor
  double velocity = 0.0;         // smoothed bar velocity, px/s
  core::Json last_diagnostic;    // diagnostic map of the last read
  ProgressMonitor progress;
  int stable_frames = 0;                 // accepted readings in a row
  std::optional<TimedBar> pending_jump;  // a bar outside the range awaiting confirmation
  std::vector<double> widths;            // widths of reliable overlay readings, oldest first
  std::optional<Hint> hint;              // row and opacity of the last overlay reading
  int audit_count = 0;
  std::vector<WidthChallenge> width_challenges;  // oldest first

 private:
  // What one read starts from: the last reading while continuity holds, the predicted bar and
  // the allowed range (crop columns), and the learnt width.
  struct ReadPlan {
    std::optional<TimedBar> working;
    std::optional<double> previous;
    std::optional<BarRange> range;
    std::optional<double> width;
  };
  ReadPlan plan_read(int x, int y, double now);
  // The constrained detection and its fallbacks; the empty map when none is accepted.
  core::Json detect_with_fallbacks(const cv::Mat& image, int x, int y, double now, ReadPlan& plan);
  // Velocity, last reading, widths, audit, hint and progress for an accepted reading.
  void accept(core::Json& reading, const cv::Mat& image, int x, int y, double now, const ReadPlan& plan);
};

// An overlay reading good enough to learn the bar width from: "method" "overlay_edge_likelihood",
// "bar_score" (0 when missing) at least 18, "bar_color_consistent" true or missing, and the weaker
// of "bar_left_edge" and "bar_right_edge" (each 0 when missing) at least 1.5.
bool reliable_overlay_reading(const core::Json& reading);

// A reading made on a trial copy, and that copy.
struct ReelPreview {
  core::Json reading;
  ReelTracker trial;
};

}  // namespace vision
