#pragma once
// Reel HUD location: the wide search for a lost reel HUD around a hint point, without reading any
// of its text. It looks for fish marker stems with a fish icon above them, derives anchor columns
// from the filled segments of the strip below each stem, and takes the first candidate anchor whose
// reading puts the marker on the stem with a well-scored bar of consistent colour. Stateless.
#include "vision/reel/reel_detector.h"

namespace cv {
class Mat;
}

namespace vision {

// Searches 400 columns left and 600 right of the hint and 325 rows above to 260 below it (clipped
// to the frame), tries at most three stems (nearest to 100 columns left of and 35 rows below the
// hint first) with at most two columns each. The found anchor is {"x", "y", "info"}: "x" and "y"
// exactly those of the detector call that gave the accepted reading, "info" that reading with
// "acquisition" "hud_geometry_without_text". Detail: {"reason": "hud_search_outside_frame"} when
// the clipped window is under 100 x 60, else "hud_geometry_verified" or "hud_geometry_not_found"
// with "stems" and "fits" (detector calls made).
AnchorSearch locate_reel_hud(const cv::Mat& image, double hint_x, double hint_y,
                             const ReelDetector& detector = default_reel_detector());

}  // namespace vision
