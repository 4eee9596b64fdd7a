#pragma once
// Paired-edge bar search: finds the reeling bar in the 60 x 300 reel crop as a light rectangle of a
// known width, 17 to 19 rows high, on the minimum-channel signal (fish marker painted out, bright
// neutral stripes suppressed). Every rectangle is scored by its top and bottom borders against the
// bands just outside them, its left and right borders as a pair, and the share of its interior that
// stands above the background interpolated from above and below.
#include <limits>
#include <optional>
#include <string_view>

#include "vision/reel/reel_marker.h"

namespace cv {
class Mat;
}

namespace vision {

struct PairedEdgeOptions {
  std::optional<double> previous_bar;  // predicted bar centre (crop column)
  double quantile = 0.25;              // order-statistic fraction (0.5 for the green retry)
  std::optional<BarRange> bar_range;   // allowed centres (crop columns)
  std::optional<double> legacy_width;  // width to assume; none or 0 means 50
};

// The winning rectangle, crop coordinates.
struct PairedEdgeRect {
  double pixel_score = 0.0;  // score before the tracking penalty
  double center = 0.0;       // start + width / 2
  int start = 0;             // first column
  int top = 0;               // first row
  int height = 0;            // 17, 18 or 19
  double horizontal = 0.0;   // mean contrast of top and bottom borders over the interior
  double left_edge = 0.0;
  double right_edge = 0.0;
  double support = 0.0;  // share of interior columns brighter than the background by > 2.0
};

struct PairedEdgeResult {
  std::optional<PairedEdgeRect> best;  // none when no (top, height) pair was evaluated
  double best_tracking_score = -std::numeric_limits<double>::infinity();
  int width = 0;                 // the width searched with
  int stripe_pixels = 0;         // pixels the bright-stripe filter replaced
  bool adaptive_stripe = false;  // the stripe filter ran in adaptive mode
};

// `crop`: the 60 x 300 8-bit BGR reel crop (a view is fine); `marker`: the chosen fish marker
// (its box, centroid and median HSV); `color`: its name ("red", "yellow" or "green").
// A green marker's bar must cover it (centre within width / 2 + 3 of the marker's column), and
// centres outside `bar_range` are excluded: such rectangles carry the pixel score -1000000.
// A width outside 7..300 gives no rectangle.
PairedEdgeResult paired_edge_search(const cv::Mat& crop, const MarkerCandidate& marker, std::string_view color,
                                    const PairedEdgeOptions& options);

}  // namespace vision
