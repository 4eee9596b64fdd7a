#include "vision/reel/anchor_recovery.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <tuple>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "core/pynum.h"
#include "vision/reel/fish_icon.h"
#include "vision/reel/progress_strip.h"
#include "vision/reel/reel_colour.h"
#include "vision/reel/reel_marker.h"

namespace vision {
namespace {

// Progress run search window around the previous anchor.
constexpr int kRunWindowLeft = 270;
constexpr int kRunWindowRight = 470;
constexpr int kRunWindowRows = 140;
constexpr int kRunWindowMinCols = 60;
constexpr int kRunWindowMinRows = 20;
constexpr std::size_t kRunColumns = 3;

// The strip of the fallback progress reading: rows y - 22 .. y - 6.
constexpr int kStripTop = 22;
constexpr int kStripRows = 17;
constexpr int kStripRunMaxLeft = 8;
constexpr int kStripFloors[] = {135, 145, 155};

// Marker band and verification.
constexpr int kBandAbove = 95;
constexpr int kBandBelow = 27;
constexpr double kMarkerToAnchor = 35.0;
constexpr int kMaxRowShift = 32;
constexpr std::size_t kMarkersTried = 2;
constexpr int kRowSteps[] = {0, -3, 3};
constexpr double kIconlessMaxAge = 0.5;
constexpr double kIconlessLeastEdge = 1.5;

struct MarkerRecord {
  double cx = 0.0;
  double cy = 0.0;
  int proposed_y = 0;
  bool icon = false;
  int area = 0;

  core::Json to_json() const {
    core::Json j = core::Json::object();
    j["cx"] = cx;
    j["cy"] = cy;
    j["proposed_y"] = proposed_y;
    j["icon"] = icon;
    j["area"] = area;
    return j;
  }
};

core::Json detail(std::string_view reason, int fits, int markers) {
  core::Json d = core::Json::object();
  d["reason"] = std::string(reason);
  d["fits"] = fits;
  d["marker_candidates"] = markers;
  return d;
}

std::vector<MarkerRecord> markers_near(const cv::Mat& image, int x, int y) {
  const int top = std::max(0, y - kBandAbove);
  const int bottom = std::min(image.rows, y + kBandBelow);
  std::vector<MarkerRecord> markers;
  if (bottom <= top) return markers;
  const cv::Mat band = image(cv::Rect(x - kReelCropLeft, top, kReelCropWidth, bottom - top));
  cv::Mat hsv;
  cv::cvtColor(band, hsv, cv::COLOR_BGR2HSV);
  visit_marker_shapes(hsv, [&](HueGroup, const MaskComponent& c, const cv::Mat&) {
    MarkerRecord m;
    m.cx = c.cx + x - kReelCropLeft;
    m.cy = c.cy + top;
    m.proposed_y = static_cast<int>(core::round_half_even(m.cy + kMarkerToAnchor));
    if (std::abs(m.proposed_y - y) > kMaxRowShift) return;
    m.icon = strict_fish_icon(image, m.cx, m.cy);
    m.area = c.area;
    markers.push_back(m);
  });
  // Icon first, then the proposed row nearest the previous one, then the larger area.
  std::stable_sort(markers.begin(), markers.end(), [y](const MarkerRecord& a, const MarkerRecord& b) {
    return std::make_tuple(a.icon, -std::abs(a.proposed_y - y), a.area) >
           std::make_tuple(b.icon, -std::abs(b.proposed_y - y), b.area);
  });
  return markers;
}

core::Json found_anchor(int x, int y, core::Json info, const MarkerRecord& marker, double age,
                        const core::Json& progress) {
  info["acquisition"] = "recent_marker_progress_geometry";
  info["recovery_context_age"] = age;
  info["recovery_fish_icon"] = marker.icon;
  info["progress_observation"] = progress;
  core::Json found = core::Json::object();
  found["x"] = x;
  found["y"] = y;
  found["info"] = std::move(info);
  found["evidence"] = {{"marker", marker.to_json()}, {"progress", progress}};
  return found;
}

}  // namespace

AnchorSearch recover_recent_anchor(const cv::Mat& image, double previous_x, double previous_y, double now,
                                   double last_seen, const ReelDetector& detector) {
  const double age = now - last_seen;
  if (!(age >= 0.0 && age <= RECOVERY_SECONDS)) {
    core::Json expired = core::Json::object();
    expired["reason"] = "recent_context_expired";
    expired["fits"] = 0;
    return {std::nullopt, std::move(expired)};
  }
  const int y = truncate_coordinate(previous_y);
  const int x0 = truncate_coordinate(previous_x);
  std::vector<int> columns{x0};
  for (int c : progress_anchor_columns(image, x0, y)) {
    if (c != x0) columns.push_back(c);
  }
  int fits = 0;
  int markers = 0;
  const int column_count = static_cast<int>(columns.size());
  for (int x : columns) {
    if (x < kReelCropLeft || static_cast<long long>(x) + 250 > image.cols) continue;
    AnchorSearch at = recover_at(image, x, y, age, detector);
    fits += static_cast<int>(core::json_int(at.detail, "fits", 0));
    markers += static_cast<int>(core::json_int(at.detail, "marker_candidates", 0));
    if (at.found) {
      at.detail["fits"] = fits;
      at.detail["anchor_x_candidates"] = column_count;
      return at;
    }
  }
  core::Json none = detail("recent_geometry_not_confirmed", fits, markers);
  none["anchor_x_candidates"] = column_count;
  return {std::nullopt, std::move(none)};
}

std::vector<int> progress_anchor_columns(const cv::Mat& image, int x, int y) {
  CV_Assert(image.type() == CV_8UC3);
  const long long left = std::max<long long>(0, static_cast<long long>(x) - kRunWindowLeft);
  const long long right = std::min<long long>(image.cols, static_cast<long long>(x) + kRunWindowRight);
  const long long top = std::max<long long>(0, static_cast<long long>(y) - kRunWindowRows);
  const long long bottom = std::min<long long>(image.rows, static_cast<long long>(y) + kRunWindowRows);
  if (right - left < kRunWindowMinCols || bottom - top < kRunWindowMinRows) return {};
  const cv::Mat window = image(cv::Rect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                                        static_cast<int>(bottom - top)));
  cv::Mat hsv, labels;
  cv::cvtColor(window, hsv, cv::COLOR_BGR2HSV);
  std::vector<std::pair<long long, int>> proposals;  // (distance, column)
  for (const MaskComponent& c : mask_components(saturated_mask(hsv, kProgressRunMinSaturation), labels)) {
    if (!progress_run_shaped(c.width, c.height, c.area)) continue;
    const int column = static_cast<int>(left) + c.left + kReelCropLeft;
    proposals.emplace_back(std::llabs(static_cast<long long>(column) - x), column);
  }
  std::sort(proposals.begin(), proposals.end());
  std::vector<int> columns;
  for (std::size_t i = 0; i < proposals.size() && i < kRunColumns; ++i) columns.push_back(proposals[i].second);
  return columns;
}

std::optional<core::Json> local_progress(const cv::Mat& image, int x, int y) {
  if (std::optional<core::Json> reading = read_progress(image, x, y)) return reading;
  const long long left = static_cast<long long>(x) - kReelCropLeft;
  const long long top = static_cast<long long>(y) - kStripTop;
  if (left < 0 || top < 0 || left + kReelCropWidth > image.cols || top + kStripRows > image.rows) return std::nullopt;
  const cv::Mat strip = image(cv::Rect(static_cast<int>(left), static_cast<int>(top), kReelCropWidth, kStripRows));
  cv::Mat hsv, labels;
  cv::cvtColor(strip, hsv, cv::COLOR_BGR2HSV);
  for (int floor : kStripFloors) {
    for (HueGroup group : kHueGroups) {
      for (const MaskComponent& c : mask_components(hue_group_mask(hsv, floor, group), labels)) {
        if (c.left > kStripRunMaxLeft || !progress_run_shaped(c.width, c.height, c.area)) continue;
        core::Json reading = core::Json::object();
        reading["fraction"] = (c.left + c.width) / 300.0;
        reading["row"] = c.top;
        reading["height"] = c.height;
        reading["pixels"] = c.width;
        reading["method"] = "split_hue_local_progress";
        return reading;
      }
    }
  }
  return std::nullopt;
}

AnchorSearch recover_at(const cv::Mat& image, int x, int y, double age, const ReelDetector& detector) {
  CV_Assert(image.type() == CV_8UC3);
  if (x < kReelCropLeft || static_cast<long long>(x) + 250 > image.cols)
    return {std::nullopt, detail("recent_geometry_not_confirmed", 0, 0)};
  const std::vector<MarkerRecord> markers = markers_near(image, x, y);
  const int marker_count = static_cast<int>(markers.size());
  int fits = 0;
  std::set<int> tried;
  for (std::size_t m = 0; m < markers.size() && m < kMarkersTried; ++m) {
    const MarkerRecord& marker = markers[m];
    for (int step : kRowSteps) {
      const int row = marker.proposed_y + step;
      if (tried.count(row) != 0 || row < kReelCropTop || row >= image.rows) continue;
      tried.insert(row);
      const std::optional<core::Json> progress = local_progress(image, x, row);
      if (!progress) continue;
      core::Json reading = detector(image, x, row);
      ++fits;
      if (!reading_confirms_marker(reading, x, marker.cx)) continue;
      const double paired =
          std::min(core::json_num(reading, "bar_left_edge", 0.0), core::json_num(reading, "bar_right_edge", 0.0));
      if (!marker.icon && !(age <= kIconlessMaxAge && paired >= kIconlessLeastEdge)) continue;
      return {found_anchor(x, row, std::move(reading), marker, age, *progress),
              detail("recent_geometry_verified", fits, marker_count)};
    }
  }
  return {std::nullopt, detail("recent_geometry_not_confirmed", fits, marker_count)};
}

}  // namespace vision
