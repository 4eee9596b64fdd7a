#pragma once
// The reel reading: the ordered map that one frame's reel detection gives (fish marker and bar
// positions relative to the reel anchor, bar evidence, marker colour and box, a CRC-32 stamp of the
// crop, the road in "method"), and the diagnostic map with the reason of the detection's outcome.
// The empty map means "no reading"; a reading is never partially filled.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/json_fwd.h"
#include "vision/reel/paired_edges.h"
#include "vision/reel/reel_marker.h"
#include "vision/reel/reel_overlay.h"

namespace cv {
class Mat;
}

namespace vision {

// Outcome codes of the diagnostic map's "reason".
inline constexpr std::string_view kReasonInvalidReelCrop = "invalid_reel_crop";
inline constexpr std::string_view kReasonMarkerMissing = "colored_fish_marker_missing";
inline constexpr std::string_view kReasonRectangleUncertain = "control_rectangle_uncertain";
inline constexpr std::string_view kReasonReelGeometry = "reel_geometry";
inline constexpr std::string_view kReasonAwaitingConfirmation = "abrupt_rectangle_jump_awaiting_confirmation";

// Roads of a reading's "method".
inline constexpr std::string_view kMethodPairedEdges = "background_cancelled_paired_rectangle_edges";
inline constexpr std::string_view kMethodGreenRetry = "green_stem_and_partially_occluded_paired_edges";
inline constexpr std::string_view kMethodPairedFallback = "paired_edges_fallback";
inline constexpr std::string_view kMethodOverlay = "overlay_edge_likelihood";

// Keys of the two readings, in the order in which they are built.
inline constexpr std::array<std::string_view, 25> kPairedReadingKeys{"fish",
                                                                     "bar",
                                                                     "error",
                                                                     "bar_score",
                                                                     "bar_width",
                                                                     "bar_height",
                                                                     "bar_tracking_score",
                                                                     "bar_rect",
                                                                     "bar_horizontal_score",
                                                                     "bar_left_edge",
                                                                     "bar_right_edge",
                                                                     "bar_pixel_support",
                                                                     "bar_color_consistent",
                                                                     "marker_bbox",
                                                                     "marker_hsv",
                                                                     "marker_color",
                                                                     "fish_icon",
                                                                     "marker_candidates",
                                                                     "bright_stripe_pixels",
                                                                     "adaptive_stripe_filter",
                                                                     "rectangle_signal",
                                                                     "marker_segmentation",
                                                                     "reel_stamp",
                                                                     "contrast_quantile",
                                                                     "method"};
inline constexpr std::array<std::string_view, 23> kOverlayReadingKeys{"fish",
                                                                      "bar",
                                                                      "error",
                                                                      "bar_score",
                                                                      "bar_width",
                                                                      "bar_height",
                                                                      "bar_tracking_score",
                                                                      "bar_rect",
                                                                      "bar_left_edge",
                                                                      "bar_right_edge",
                                                                      "overlay_amplitude",
                                                                      "overlay_top",
                                                                      "bar_color_consistent",
                                                                      "marker_bbox",
                                                                      "marker_hsv",
                                                                      "marker_color",
                                                                      "fish_icon",
                                                                      "marker_candidates",
                                                                      "rectangle_signal",
                                                                      "marker_segmentation",
                                                                      "reel_stamp",
                                                                      "contrast_quantile",
                                                                      "method"};

// Height of the translucent bar that the overlay road assumes.
inline constexpr int kOverlayBarHeight = 19;
// Overlay scores are reported multiplied by this.
inline constexpr double kOverlayScoreScale = 5.0;

// CRC-32 (zlib, from 0) of the crop's pixel bytes, row by row, each pixel blue, green, red.
// `crop` is 8-bit BGR (a view is fine).
std::uint32_t reel_stamp(const cv::Mat& crop);

// Whether a bar centred at `center` (same columns as `fish`) agrees with the marker colour.
// Paired-edge road: false only for a green marker farther than width / 2 + 3 from the centre.
bool paired_color_consistent(std::string_view color, double fish, double center, double width);
// Overlay road: green needs |fish - center| <= width / 2 + 3, red needs >= width / 2 - 8, yellow
// always agrees.
bool overlay_color_consistent(std::string_view color, double fish, double center, double width);

// The 25-key paired-edge reading from the search's best rectangle and the chosen marker (crop
// coordinates in, anchor-relative values out); `quantile` is the fraction in use. The empty map
// when the search has no rectangle.
core::Json paired_reading(const PairedEdgeResult& search, const MarkerCandidate& marker, std::string_view color,
                          int marker_candidates, double quantile, std::uint32_t stamp);

// The 23-key overlay reading from the best translucent rectangle found at crop row `top`.
core::Json overlay_reading(const OverlayRectangle& best, int top, const MarkerCandidate& marker, std::string_view color,
                           int marker_candidates, std::uint32_t stamp);

// A paired-edge reading taken after the overlay road failed: "method" replaced in place and
// "width_assumed" appended. Does nothing to the empty map.
void mark_paired_fallback(core::Json& reading, bool width_assumed);

// Diagnostic map steps, in the order the detection takes them; each later step adds its keys after
// those already present (a key that is set again keeps its place).
// Clears the map and sets "reason" "invalid_reel_crop".
void start_reel_diagnostic(core::Json& diagnostic);
// "reason" "colored_fish_marker_missing", "marker_candidates".
void note_marker_candidates(core::Json& diagnostic, int count);
// "reason" "control_rectangle_uncertain", "bar_score" (pixel score or null), "bright_stripe_pixels".
void note_paired_search(core::Json& diagnostic, const PairedEdgeResult& search);
// "reason" "control_rectangle_uncertain", "bar_score" (score x 5 or null), "marker_candidates".
void note_overlay_search(core::Json& diagnostic, const std::optional<OverlayRectangle>& best, int marker_candidates);
// "reason" "reel_geometry", "marker_color", "fish_icon", "bar_score".
void note_reel_geometry(core::Json& diagnostic, std::string_view color, bool icon, double bar_score);

}  // namespace vision
