#include "vision/reel/reel_detection.h"

#include <algorithm>
#include <string_view>

#include <opencv2/imgproc.hpp>

#include "core/json.h"
#include "core/pynum.h"
#include "vision/reel/fish_icon.h"
#include "vision/reel/paired_edges.h"
#include "vision/reel/reel_colour.h"
#include "vision/reel/reel_detector.h"
#include "vision/reel/reel_reading.h"

namespace vision {
namespace {

constexpr double kDefaultQuantile = 0.25;
constexpr double kGreenRetryQuantile = 0.5;
constexpr double kLeastPixelScore = 8.0;

// Marker quality: the icon outweighs every other term, whose span stays below 1000.
constexpr double kIconWeight = 1000.0;
constexpr double kSaturationWeight = 0.1;
constexpr double kAreaWeight = 0.3;
constexpr int kAreaCap = 80;
constexpr double kWidthCost = 4.0;

// The crop and the chosen marker, shared by every road of one detection.
struct CropAnalysis {
  cv::Mat crop;  // view of the frame
  int candidate_count = 0;
  MarkerCandidate marker;
  std::string_view colour;
};

// A later road starts its diagnostic map afresh, as a detection of the same crop would.
void restart_diagnostic(core::Json& diagnostic, const CropAnalysis& a) {
  start_reel_diagnostic(diagnostic);
  note_marker_candidates(diagnostic, a.candidate_count);
}

// One paired-edge search with an accepted rectangle turned into the reading.
core::Json paired_attempt(const CropAnalysis& a, const ReelDetectOptions& options, double quantile,
                          core::Json& diagnostic) {
  PairedEdgeOptions search_options;
  search_options.previous_bar = options.previous_bar;
  search_options.quantile = quantile;
  search_options.bar_range = options.bar_range;
  search_options.legacy_width = options.legacy_width;
  const PairedEdgeResult search = paired_edge_search(a.crop, a.marker, a.colour, search_options);
  note_paired_search(diagnostic, search);
  if (!search.best || search.best->pixel_score < kLeastPixelScore) return core::Json::object();
  note_reel_geometry(diagnostic, a.colour, a.marker.icon, search.best->pixel_score);
  return paired_reading(search, a.marker, a.colour, a.candidate_count, quantile, reel_stamp(a.crop));
}

// The paired-edge road. Red and yellow markers always use the default quantile; a green marker
// whose first search at the default quantile fails is searched once more at the wider one (the
// stem may hide part of the bar). That retry is the only second attempt.
core::Json paired_road(const CropAnalysis& a, const ReelDetectOptions& options, core::Json& diagnostic) {
  const bool green = a.colour == "green";
  const double quantile = green ? options.quantile : kDefaultQuantile;
  core::Json reading = paired_attempt(a, options, quantile, diagnostic);
  if (has_reading(reading) || !green || quantile != kDefaultQuantile) return reading;
  restart_diagnostic(diagnostic, a);
  return paired_attempt(a, options, kGreenRetryQuantile, diagnostic);
}

// The overlay road, with the paired-edge road as its fallback when the overlay reads nothing or
// contradicts the marker colour. The fallback assumes the learnt width, or 50 without one.
core::Json overlay_road(const CropAnalysis& a, const ReelDetectOptions& options, core::Json& diagnostic) {
  const std::optional<double> width =
      options.bar_width.has_value() ? std::optional(options.bar_width.width) : std::nullopt;
  OverlayContext context;
  context.marker_color = a.colour;
  context.marker_candidates = a.candidate_count;
  context.previous_bar = options.previous_bar;
  context.bar_range = options.bar_range;
  context.bar_width = width;
  context.hint = options.hint;
  core::Json overlay = overlay_reel(a.crop, a.marker, context, diagnostic);
  if (has_reading(overlay) && color_consistent_or_missing(overlay)) return overlay;

  restart_diagnostic(diagnostic, a);
  ReelDetectOptions fallback = options;
  fallback.bar_width = BarWidthArg::forbid_overlay();
  fallback.legacy_width = width;
  fallback.hint.reset();
  core::Json legacy = paired_road(a, fallback, diagnostic);
  mark_paired_fallback(legacy, !width || *width == 0.0);
  return legacy;
}

}  // namespace

std::vector<MarkerCandidate> marker_candidates(const cv::Mat& crop, const cv::Mat& image, int x0, int y0) {
  cv::Mat hsv;
  cv::cvtColor(crop, hsv, cv::COLOR_BGR2HSV);
  std::vector<MarkerCandidate> candidates;
  std::vector<double> hue, saturation, value;
  visit_marker_shapes(hsv, [&](HueGroup, const MaskComponent& c, const cv::Mat& labels) {
    if (c.cy < kMarkerRowMin || c.cy > kMarkerRowMax) return;
    hue.clear();
    saturation.clear();
    value.clear();
    for (int r = c.top; r < c.top + c.height; ++r) {
      const auto* l = labels.ptr<int>(r);
      const auto* p = hsv.ptr<cv::Vec3b>(r);
      for (int col = c.left; col < c.left + c.width; ++col) {
        if (l[col] != c.label) continue;
        hue.push_back(p[col][0]);
        saturation.push_back(p[col][1]);
        value.push_back(p[col][2]);
      }
    }
    MarkerCandidate m;
    m.area = c.area;
    m.center_x = c.cx;
    m.center_y = c.cy;
    m.left = c.left;
    m.width = c.width;
    m.top = c.top;
    m.height = c.height;
    m.index = c.label;
    m.icon = fish_icon_present(image, x0 + c.cx, y0 + c.cy);
    m.hsv_value = {coloured_hue_median(hue), core::median_mean(saturation), core::median_mean(value)};
    m.marker_quality = (m.icon ? kIconWeight : 0.0) + m.hsv_value[2] + kSaturationWeight * m.hsv_value[1] +
                       kAreaWeight * std::min(c.area, kAreaCap) - kWidthCost * c.width;
    candidates.push_back(m);
  });
  return candidates;
}

const MarkerCandidate* choose_marker(const std::vector<MarkerCandidate>& candidates) {
  const MarkerCandidate* best = nullptr;
  for (const MarkerCandidate& m : candidates) {
    if (best == nullptr || m.marker_quality > best->marker_quality) best = &m;
  }
  return best;
}

core::Json detect_reel(const cv::Mat& image, int x, int y, const ReelDetectOptions& options, core::Json* diagnostic) {
  core::Json scratch;
  core::Json& diag = diagnostic != nullptr ? *diagnostic : scratch;
  start_reel_diagnostic(diag);
  CV_Assert(image.type() == CV_8UC3);
  const long long lx = x;
  const long long ly = y;
  if (ly < kReelCropTop || lx < kReelCropLeft || lx + 250 > image.cols || ly - 5 > image.rows)
    return core::Json::object();

  CropAnalysis a;
  const int x0 = x - kReelCropLeft;
  const int y0 = y - kReelCropTop;
  a.crop = image(cv::Rect(x0, y0, kReelCropWidth, kReelCropHeight));
  const std::vector<MarkerCandidate> candidates = marker_candidates(a.crop, image, x0, y0);
  a.candidate_count = static_cast<int>(candidates.size());
  note_marker_candidates(diag, a.candidate_count);
  const MarkerCandidate* chosen = choose_marker(candidates);
  if (chosen == nullptr) return core::Json::object();
  a.marker = *chosen;
  a.colour = colour_name(a.marker.hsv_value[0]);

  if (options.bar_width.forbids_overlay()) return paired_road(a, options, diag);
  return overlay_road(a, options, diag);
}

}  // namespace vision
