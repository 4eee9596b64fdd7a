#include "vision/reel/reel_reading.h"

#include <cmath>
#include <string>

#include <zlib.h>
#include <opencv2/core.hpp>

#include "core/json.h"

namespace vision {
namespace {

constexpr double kGreenMargin = 3.0;
constexpr double kRedMargin = 8.0;
constexpr std::string_view kSignalPaired = "minimum_rgb_channel";
constexpr std::string_view kSignalOverlay = "translucent_overlay_edges";
constexpr std::string_view kSegmentation = "separate_hue_components";
constexpr double kOverlayQuantile = 0.25;

std::string text(std::string_view s) { return std::string(s); }

core::Json int_list(int a, int b, int c, int d) { return core::Json::array({a, b, c, d}); }

// "marker_bbox", "marker_hsv", "marker_color", "fish_icon", "marker_candidates".
void add_marker(core::Json& reading, const MarkerCandidate& m, std::string_view color, int marker_candidates) {
  reading["marker_bbox"] = int_list(m.left - kReelCropLeft, m.top - kReelCropTop, m.width, m.height);
  reading["marker_hsv"] = core::Json::array({m.hsv_value[0], m.hsv_value[1], m.hsv_value[2]});
  reading["marker_color"] = text(color);
  reading["fish_icon"] = m.icon;
  reading["marker_candidates"] = marker_candidates;
}

// "rectangle_signal", "marker_segmentation", "reel_stamp", "contrast_quantile", "method".
void add_road(core::Json& reading, std::string_view signal, std::uint32_t stamp, double quantile,
              std::string_view method) {
  reading["rectangle_signal"] = text(signal);
  reading["marker_segmentation"] = text(kSegmentation);
  reading["reel_stamp"] = stamp;
  reading["contrast_quantile"] = quantile;
  reading["method"] = text(method);
}

// The keys every reading starts with: "fish", "bar", "error".
core::Json positions(double fish_column, double bar_center) {
  const double fish = fish_column - kReelCropLeft;
  const double bar = bar_center - kReelCropLeft;
  core::Json reading = core::Json::object();
  reading["fish"] = fish;
  reading["bar"] = bar;
  reading["error"] = fish - bar;
  return reading;
}

}  // namespace

std::uint32_t reel_stamp(const cv::Mat& crop) {
  CV_Assert(crop.type() == CV_8UC3);
  uLong crc = crc32(0L, Z_NULL, 0);
  const auto row_bytes = static_cast<uInt>(crop.cols * 3);
  for (int r = 0; r < crop.rows; ++r) crc = crc32(crc, crop.ptr<Bytef>(r), row_bytes);
  return static_cast<std::uint32_t>(crc);
}

bool paired_color_consistent(std::string_view color, double fish, double center, double width) {
  return !(color == "green" && std::fabs(fish - center) > width / 2.0 + kGreenMargin);
}

bool overlay_color_consistent(std::string_view color, double fish, double center, double width) {
  const double distance = std::fabs(fish - center);
  if (color == "green") return distance <= width / 2.0 + kGreenMargin;
  if (color == "red") return distance >= width / 2.0 - kRedMargin;
  return true;
}

core::Json paired_reading(const PairedEdgeResult& search, const MarkerCandidate& marker, std::string_view color,
                          int marker_candidates, double quantile, std::uint32_t stamp) {
  if (!search.best) return core::Json::object();
  const PairedEdgeRect& best = *search.best;
  core::Json reading = positions(marker.center_x, best.center);
  reading["bar_score"] = best.pixel_score;
  reading["bar_width"] = search.width;
  reading["bar_height"] = best.height;
  reading["bar_tracking_score"] = search.best_tracking_score;
  reading["bar_rect"] = int_list(best.start - kReelCropLeft, best.top - kReelCropTop, search.width, best.height);
  reading["bar_horizontal_score"] = best.horizontal;
  reading["bar_left_edge"] = best.left_edge;
  reading["bar_right_edge"] = best.right_edge;
  reading["bar_pixel_support"] = best.support;
  reading["bar_color_consistent"] = paired_color_consistent(color, marker.center_x, best.center, search.width);
  add_marker(reading, marker, color, marker_candidates);
  reading["bright_stripe_pixels"] = search.stripe_pixels;
  reading["adaptive_stripe_filter"] = search.adaptive_stripe;
  add_road(reading, kSignalPaired, stamp, quantile, quantile > 0.25 ? kMethodGreenRetry : kMethodPairedEdges);
  return reading;
}

core::Json overlay_reading(const OverlayRectangle& best, int top, const MarkerCandidate& marker, std::string_view color,
                           int marker_candidates, std::uint32_t stamp) {
  const double score = best.score * kOverlayScoreScale;
  core::Json reading = positions(marker.center_x, best.center);
  reading["bar_score"] = score;
  reading["bar_width"] = best.width;
  reading["bar_height"] = kOverlayBarHeight;
  reading["bar_tracking_score"] = score;
  reading["bar_rect"] = int_list(best.left - kReelCropLeft, top - kReelCropTop, best.width, kOverlayBarHeight);
  reading["bar_left_edge"] = best.left_gain;
  reading["bar_right_edge"] = best.right_gain;
  reading["overlay_amplitude"] = best.amplitude;
  reading["overlay_top"] = top;
  reading["bar_color_consistent"] = overlay_color_consistent(color, marker.center_x, best.center, best.width);
  add_marker(reading, marker, color, marker_candidates);
  add_road(reading, kSignalOverlay, stamp, kOverlayQuantile, kMethodOverlay);
  return reading;
}

void mark_paired_fallback(core::Json& reading, bool width_assumed) {
  if (!reading.is_object() || reading.empty()) return;
  reading["method"] = text(kMethodPairedFallback);
  reading["width_assumed"] = width_assumed;
}

void start_reel_diagnostic(core::Json& diagnostic) {
  diagnostic = core::Json::object();
  diagnostic["reason"] = text(kReasonInvalidReelCrop);
}

void note_marker_candidates(core::Json& diagnostic, int count) {
  diagnostic["reason"] = text(kReasonMarkerMissing);
  diagnostic["marker_candidates"] = count;
}

void note_paired_search(core::Json& diagnostic, const PairedEdgeResult& search) {
  diagnostic["reason"] = text(kReasonRectangleUncertain);
  diagnostic["bar_score"] = search.best ? core::Json(search.best->pixel_score) : core::Json();
  diagnostic["bright_stripe_pixels"] = search.stripe_pixels;
}

void note_overlay_search(core::Json& diagnostic, const std::optional<OverlayRectangle>& best, int marker_candidates) {
  diagnostic["reason"] = text(kReasonRectangleUncertain);
  diagnostic["bar_score"] = best ? core::Json(best->score * kOverlayScoreScale) : core::Json();
  diagnostic["marker_candidates"] = marker_candidates;
}

void note_reel_geometry(core::Json& diagnostic, std::string_view color, bool icon, double bar_score) {
  diagnostic["reason"] = text(kReasonReelGeometry);
  diagnostic["marker_color"] = text(color);
  diagnostic["fish_icon"] = icon;
  diagnostic["bar_score"] = bar_score;
}

}  // namespace vision
