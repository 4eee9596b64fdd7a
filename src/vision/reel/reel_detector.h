#pragma once
// The detector that the two searches for a lost reel anchor call at candidate anchors, the shape
// of their answers, and the reading tests they share with the tracker.
#include <functional>
#include <optional>

#include "core/json.h"

namespace cv {
class Mat;
}

namespace vision {

// Gives the reel reading at the anchor (x, y) of `image`; an empty map (or null) means that nothing
// was read there.
using ReelDetector = std::function<core::Json(const cv::Mat& image, int x, int y)>;

// detect_reel with its default arguments.
ReelDetector default_reel_detector();

// The answer of an anchor search: the found anchor ({"x", "y", "info", ...}) or none, and the
// detail map with "reason" first.
struct AnchorSearch {
  std::optional<core::Json> found;
  core::Json detail;
};

// A coordinate given as a number, truncated toward zero; values beyond +-1e9 (and NaN, as 0) are
// held there first, so that no conversion overflows.
int truncate_coordinate(double value);

// A non-empty reading map (an empty map or null means no reading).
bool has_reading(const core::Json& reading);
// "bar_color_consistent" of a reading; a missing key counts as consistent.
bool color_consistent_or_missing(const core::Json& reading);

// The test both anchor searches put to a reading taken at anchor column `x` for a marker stem seen
// at image column `marker_cx`: a reading whose "fish" lies within 4 columns of the stem, with
// "bar_score" (0 when missing) at least 18 and a consistent colour.
bool reading_confirms_marker(const core::Json& reading, int x, double marker_cx);

}  // namespace vision
