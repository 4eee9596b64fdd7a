#pragma once
// Overlay reel reading: the reeling bar read as a translucent rectangle 19 rows high over the track
// of the reel crop, by the likelihood search, at a few top rows around the fish marker and at the
// previous frame's hinted row, under a rule that ties the bar's centre to the marker's colour, to
// the tracker's allowed range and to the predicted bar.
#include <optional>
#include <string_view>

#include "core/json_fwd.h"
#include "vision/reel/reel_marker.h"
#include "vision/reel/reel_overlay.h"

namespace cv {
class Mat;
}

namespace vision {

// Least accepted rectangle score; the hinted search needs 1.25 times as much.
inline constexpr double OVERLAY_ACCEPT = 1.6;

// Top row (crop row) and opacity of the previous overlay reading.
struct OverlayHint {
  int top = 0;
  double amplitude = 0.0;
};

// What the overlay reading knows besides the crop and the chosen marker (crop columns throughout).
struct OverlayContext {
  std::string_view marker_color;       // "red", "yellow" or "green"
  int marker_candidates = 0;           // how many marker candidates the crop holds
  std::optional<double> previous_bar;  // predicted bar centre
  std::optional<BarRange> bar_range;   // allowed centres, both ends included
  std::optional<double> bar_width;     // expected width; 0 counts as none
  std::optional<OverlayHint> hint;
};

// The centre rule: a centre must lie in `bar_range` (always) and, when `consistent`, agree with
// the marker colour (green: |centre - fish| <= width / 2 + 3; red: >= width / 2 - 8) and lie within
// 80 pixels of `previous_bar`.
AllowedRule overlay_centre_rule(const OverlayContext& context, double fish, bool consistent);

// The 23-key overlay reading (anchor-relative values) or the empty map. `crop` is the 60 x 300 BGR
// reel crop; `marker` the chosen fish marker. Always updates `diagnostic`: "reason"
// "control_rectangle_uncertain" with "bar_score" (best score x 5, or null) and "marker_candidates",
// then, for an accepted rectangle (score >= 1.6), "reason" "reel_geometry", "marker_color",
// "fish_icon" and "bar_score". A reading found by the relaxed pass may carry
// "bar_color_consistent" false.
core::Json overlay_reel(const cv::Mat& crop, const MarkerCandidate& marker, const OverlayContext& context,
                        core::Json& diagnostic);

}  // namespace vision
