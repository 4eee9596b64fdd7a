#pragma once
// One-frame reel detection: cuts the reel crop above the reel anchor, chooses the coloured fish
// marker and finds the reeling bar, first as a translucent overlay and, when that finds nothing or
// contradicts the marker colour, by its paired edges. Stores nothing between calls.
#include <optional>
#include <string_view>
#include <vector>

#include "core/json_fwd.h"
#include "vision/reel/overlay_reel.h"
#include "vision/reel/reel_marker.h"

namespace cv {
class Mat;
}

namespace vision {

// What the caller knows from earlier frames. Bar positions are crop columns (anchor column = 50).
struct ReelDetectOptions {
  std::optional<double> previous_bar;  // predicted bar centre
  double quantile = 0.25;              // order-statistic fraction of the paired-edge search
  std::optional<BarRange> bar_range;   // allowed bar centres, both ends included
  BarWidthArg bar_width;               // none, forbid the overlay road, or the learnt width
  std::optional<OverlayHint> hint;     // previous overlay reading's top row and opacity
  std::optional<double> legacy_width;  // width the paired-edge search assumes; none or 0 is 50
};

// The reel reading (anchor-relative positions, bar evidence, marker, CRC-32 stamp of the crop, the
// road in "method") or the empty map. `image` is the 8-bit BGR frame and (x, y) the reel anchor.
// `diagnostic` (null: a scratch map of the call) is cleared and left holding the reason of the
// last attempt made: "invalid_reel_crop", "colored_fish_marker_missing",
// "control_rectangle_uncertain" or "reel_geometry". Every non-empty reading has
// "bar_color_consistent" true.
core::Json detect_reel(const cv::Mat& image, int x, int y, const ReelDetectOptions& options = {},
                       core::Json* diagnostic = nullptr);

// The marker candidates of a 60 x 300 reel crop in the order found (red, yellow, green; label order
// within a group), with their quality, fish icon test and median HSV. `image` and (x0, y0), the
// crop's top-left corner in it, locate the icon test.
std::vector<MarkerCandidate> marker_candidates(const cv::Mat& crop, const cv::Mat& image, int x0, int y0);

// The chosen marker: greatest quality, the first on a tie; null when there is none.
const MarkerCandidate* choose_marker(const std::vector<MarkerCandidate>& candidates);

}  // namespace vision
