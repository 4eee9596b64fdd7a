#pragma once
// Pieces of the anchor template matching of the engine vision (Vision::match): the reported
// phase of a template, the refinement window of the two-stage search, and the half-size score
// maps of all phase templates from one shared spectrum of the frame.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "vision/detection.h"
#include "vision/hud_search.h"
#include "vision/matching/template_correlation.h"

namespace vision {

// Least score of a HUD word candidate (the template candidates have no floor).
inline constexpr double kHudTextMinScore = 0.55;

// The phase a template's candidates report: its name, except "cast_power_day" -> "cast_power".
std::string phase_of_template(std::string_view name);

// The HUD word hits of at least 0.55 as candidates, in their order; the hits' positions are
// relative to the searched box's corner (x1, y1).
std::vector<Detection> hud_text_candidates(const std::vector<HudHit>& hits, int x1, int y1);

// The full-size search window that refines a coarse maximum at (lx, ly) of the half-size search,
// for a template of `templ` size in a crop of `crop` size: from 6 px before to 7 px after the
// doubled coarse position, ox = max(0, 2 lx - 6) to min(crop width, 2 lx + tw + 7), and the same
// for y. At most (th + 13) x (tw + 13) pixels, so at most 14 x 14 placements.
cv::Rect refinement_window(cv::Point coarse, cv::Size templ, cv::Size crop);

// The TM_CCOEFF_NORMED score maps of every template over the 8-bit grey image `small` (a null
// template or one that does not fit gives an empty map): the image's spectrum and window
// statistics are made once and shared, and the maps are computed side by side. Equal to
// cv::matchTemplate within float rounding.
std::vector<cv::Mat> shared_score_maps(const cv::Mat& small, const std::vector<const PreparedTemplate*>& templates);

// The placement of each map's maximum (the first in scan order among equal scores), as
// cv::minMaxLoc reads it from shared_score_maps, without keeping the maps; none where that map
// would be empty.
std::vector<std::optional<cv::Point>> shared_best_positions(const cv::Mat& small,
                                                            const std::vector<const PreparedTemplate*>& templates);

// A template's best placement and its score.
struct ScoredPlacement {
  double score = 0.0;
  cv::Point at;
};

// The best placement of the 8-bit grey `templ` over the 8-bit grey `image`, as cv::matchTemplate
// (TM_CCOEFF_NORMED) over the whole image and cv::minMaxLoc report it: cv::matchTemplate in small
// windows around the `candidates` (the placements where the best may lie, in scan order), or
// over the whole image when there are none. Ties go to the first placement in scan order.
ScoredPlacement best_among(const cv::Mat& image, const cv::Mat& templ, const std::vector<cv::Point>& candidates);

// The best placement of every 8-bit grey template (`templates[i]`, prepared as `prepared[i]`)
// over the whole 8-bit grey `image`, as cv::matchTemplate and cv::minMaxLoc report it; none for a
// null template or one that does not fit. Where the frequency-domain correlation pays, its maps
// (from one shared preparation of the image) name the placements that can still win and
// best_among scores those; the templates are worked through side by side.
std::vector<std::optional<ScoredPlacement>> shared_best_matches(const cv::Mat& image,
                                                                const std::vector<const cv::Mat*>& templates,
                                                                const std::vector<const PreparedTemplate*>& prepared);

}  // namespace vision
