#include "vision/reel/reel_hud_location.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "core/pynum.h"
#include "vision/reel/fish_icon.h"
#include "vision/reel/reel_colour.h"
#include "vision/reel/reel_marker.h"

namespace vision {
namespace {

// Search window around the hint: the reel crop widened by 350 columns each side and 260 rows up.
constexpr int kWindowLeft = 400;
constexpr int kWindowRight = 600;
constexpr int kWindowAbove = 325;
constexpr int kWindowBelow = 260;
constexpr int kWindowMinCols = 100;
constexpr int kWindowMinRows = 60;
// Stems are ordered by their distance from the hint to the point 100 left of and 35 below them.
constexpr double kStemToHintColumns = 100.0;
constexpr double kStemToAnchorRows = 35.0;
constexpr std::size_t kStemsTried = 3;
// Band below a stem in which the progress segments give anchor columns.
constexpr int kBandTop = 8;
constexpr int kBandBottom = 30;
constexpr int kBandLeft = 310;
constexpr int kBandRight = 10;
constexpr int kBandMinRows = 4;
constexpr int kBandMinCols = 20;
constexpr std::size_t kColumnsTried = 2;

struct Stem {
  double cx = 0.0;
  double cy = 0.0;
};

core::Json location_detail(const char* reason, int stems, int fits) {
  core::Json d = core::Json::object();
  d["reason"] = reason;
  d["stems"] = stems;
  d["fits"] = fits;
  return d;
}

std::vector<Stem> iconic_stems(const cv::Mat& image, const cv::Rect& window) {
  cv::Mat hsv;
  cv::cvtColor(image(window), hsv, cv::COLOR_BGR2HSV);
  std::vector<Stem> stems;
  visit_marker_shapes(hsv, [&](HueGroup, const MaskComponent& c, const cv::Mat&) {
    const Stem stem{c.cx + window.x, c.cy + window.y};
    if (strict_fish_icon(image, stem.cx, stem.cy)) stems.push_back(stem);
  });
  return stems;
}

// Anchor columns from the progress segments below a stem: distinct, nearest to the hint column
// first (the smaller column on equal distance), at most two. Empty when the band is too small;
// the caller then passes the stem over.
std::optional<std::vector<int>> stem_columns(const cv::Mat& image, const Stem& stem, double hint_x) {
  const int fcx = static_cast<int>(stem.cx);
  const int fcy = static_cast<int>(stem.cy);
  const int top = std::max(0, fcy + kBandTop);
  const int bottom = std::min(image.rows, fcy + kBandBottom);
  const int left = std::max(0, fcx - kBandLeft);
  const int right = std::min(image.cols, fcx + kBandRight);
  if (bottom - top < kBandMinRows || right - left < kBandMinCols) return std::nullopt;
  cv::Mat hsv, labels;
  cv::cvtColor(image(cv::Rect(left, top, right - left, bottom - top)), hsv, cv::COLOR_BGR2HSV);
  std::vector<int> columns;
  for (const MaskComponent& c : mask_components(saturated_mask(hsv, kProgressRunMinSaturation), labels)) {
    if (progress_run_shaped(c.width, c.height, c.area)) columns.push_back(c.left + left + kReelCropLeft);
  }
  std::sort(columns.begin(), columns.end());
  columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
  std::stable_sort(columns.begin(), columns.end(),
                   [hint_x](int a, int b) { return std::fabs(a - hint_x) < std::fabs(b - hint_x); });
  if (columns.size() > kColumnsTried) columns.resize(kColumnsTried);
  return columns;
}

}  // namespace

AnchorSearch locate_reel_hud(const cv::Mat& image, double hint_x, double hint_y, const ReelDetector& detector) {
  CV_Assert(image.type() == CV_8UC3);
  const long long hx = truncate_coordinate(hint_x);
  const long long hy = truncate_coordinate(hint_y);
  const long long left = std::max<long long>(0, hx - kWindowLeft);
  const long long right = std::min<long long>(image.cols, hx + kWindowRight);
  const long long top = std::max<long long>(0, hy - kWindowAbove);
  const long long bottom = std::min<long long>(image.rows, hy + kWindowBelow);
  if (right - left < kWindowMinCols || bottom - top < kWindowMinRows) {
    core::Json outside = core::Json::object();
    outside["reason"] = "hud_search_outside_frame";
    return {std::nullopt, std::move(outside)};
  }
  const cv::Rect window(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                        static_cast<int>(bottom - top));
  std::vector<Stem> stems = iconic_stems(image, window);
  std::stable_sort(stems.begin(), stems.end(), [&](const Stem& a, const Stem& b) {
    const auto key = [&](const Stem& s) {
      return std::fabs(s.cx - hint_x - kStemToHintColumns) + std::fabs(s.cy + kStemToAnchorRows - hint_y);
    };
    return key(a) < key(b);
  });
  const int stem_count = static_cast<int>(stems.size());

  int tried = 0;
  for (std::size_t s = 0; s < stems.size() && s < kStemsTried; ++s) {
    const Stem& stem = stems[s];
    const int y = static_cast<int>(core::round_half_even(stem.cy + kStemToAnchorRows));
    std::optional<std::vector<int>> columns = stem_columns(image, stem, hint_x);
    if (!columns) continue;
    if (columns->empty()) columns->push_back(static_cast<int>(hx));
    for (int x : *columns) {
      if (x < kReelCropLeft || static_cast<long long>(x) + 250 > image.cols || y < kReelCropTop || y >= image.rows ||
          stem.cx < x - kReelCropLeft || stem.cx > x + 250)
        continue;
      ++tried;
      core::Json reading = detector(image, x, y);
      if (!reading_confirms_marker(reading, x, stem.cx)) continue;
      reading["acquisition"] = "hud_geometry_without_text";
      core::Json found = core::Json::object();
      found["x"] = x;
      found["y"] = y;
      found["info"] = std::move(reading);
      return {std::move(found), location_detail("hud_geometry_verified", stem_count, tried)};
    }
  }
  return {std::nullopt, location_detail("hud_geometry_not_found", stem_count, tried)};
}

}  // namespace vision
