#pragma once
// Recent-anchor recovery: finds the reel HUD again near its last anchor shortly after it was lost,
// from the catch-progress strip (whose left end lies 50 columns left of the anchor), the fish
// marker stem (about 35 rows above the anchor) and the fish icon beside it. A candidate anchor is
// accepted only when the detector's reading there puts the marker where it was seen and carries a
// well-scored bar of consistent colour. Stateless.
#include <optional>
#include <vector>

#include "core/json.h"
#include "vision/reel/reel_detector.h"

namespace cv {
class Mat;
}

namespace vision {

// The longest time after its last sighting for which a lost reel anchor is searched for.
inline constexpr double RECOVERY_SECONDS = 1.5;

// Searches the previous anchor's column and up to three columns proposed by progress runs, around
// the previous anchor row. `previous_x` and `previous_y` are truncated to integers; `now` and
// `last_seen` are monotonic seconds. The found anchor is {"x", "y", "info", "evidence"}, its "x"
// and "y" exactly those of the detector call that gave the accepted reading; "info" is that
// reading followed by "acquisition", "recovery_context_age", "recovery_fish_icon" and
// "progress_observation". Detail "reason": "recent_context_expired" (age outside
// 0 .. RECOVERY_SECONDS; nothing else is looked at), "recent_geometry_verified" or
// "recent_geometry_not_confirmed", with "fits", "marker_candidates" and "anchor_x_candidates".
AnchorSearch recover_recent_anchor(const cv::Mat& image, double previous_x, double previous_y, double now,
                                   double last_seen, const ReelDetector& detector = default_reel_detector());

// Anchor columns proposed by progress runs (saturated, any hue) within 270 columns left, 470 right
// and 140 rows either side of (x, y): at most three, nearest to `x` first (the smaller column on a
// tie). Empty when the clipped window is narrower than 60 columns or lower than 20 rows.
std::vector<int> progress_anchor_columns(const cv::Mat& image, int x, int y);

// The strip reading of read_progress, or else the first progress run at the strip's left end
// found by hue group at rising saturation floors: {"fraction", "row", "height", "pixels",
// "method": "split_hue_local_progress"}; none when neither finds one or the strip is cut off.
std::optional<core::Json> local_progress(const cv::Mat& image, int x, int y);

// The marker search and verification at the anchor column `x` (50 <= x, x + 250 <= width) around
// the previous anchor row `y`; `age` is the context age in seconds. Detail: "reason"
// ("recent_geometry_verified" or "recent_geometry_not_confirmed"), "fits" and "marker_candidates"
// of this column alone. A column whose reel crop would leave the frame finds nothing.
AnchorSearch recover_at(const cv::Mat& image, int x, int y, double age, const ReelDetector& detector);

}  // namespace vision
