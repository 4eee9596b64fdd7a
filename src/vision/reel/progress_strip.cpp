#include "vision/reel/progress_strip.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "core/json.h"
#include "core/pynum.h"
#include "vision/reel/reel_colour.h"
#include "vision/reel/reel_marker.h"

namespace vision {
namespace {

// Strip geometry relative to the anchor: rows y - 22 .. y - 6, the reel crop's columns.
constexpr int kStripTop = 22;
constexpr int kStripRows = 17;
constexpr int kStripMinAnchorRow = 25;  // the strip's top row is then at least 3
constexpr int kStripMinSaturation = 125;
// A filled segment: starts within 8 columns of the strip's left end, at least 5 wide, 2 to 9 high,
// its box filled to 55 % or more.
constexpr int kSegmentMaxLeft = 8;
constexpr int kSegmentMinWidth = 5;
constexpr int kSegmentMinHeight = 2;
constexpr int kSegmentMaxHeight = 9;
constexpr double kSegmentMinFill = 0.55;

// Monitor timing and thresholds.
constexpr double kKeepSeconds = 1.2;        // samples older than this are dropped
constexpr double kPauseSeconds = 0.6;       // a longer pause between readings starts afresh
constexpr double kJumpRise = 0.35;          // so does a larger rise in one step
constexpr double kCompareSeconds = 0.35;    // least age of the comparison sample
constexpr double kTrendStep = 0.008;        // |change| beyond this is a trend
constexpr double kConflictError = 10.0;     // marker this close to the bar's centre
constexpr double kReacquireSeconds = 0.75;  // conflict lasting this long asks for re-acquisition
constexpr double kDefaultBarWidth = 50.0;

double required_number(const core::Json& map, const char* key) {
  return core::json_required_num(map, key, [](std::string_view name, const core::Json*) {
    return std::invalid_argument("progress monitor: \"" + std::string(name) + "\" is required");
  });
}

}  // namespace

std::optional<core::Json> read_progress(const cv::Mat& image, int x, int y) {
  CV_Assert(image.type() == CV_8UC3);
  const long long lx = x;
  const long long ly = y;
  if (lx < kReelCropLeft || ly < kStripMinAnchorRow || lx + 250 > image.cols) return std::nullopt;
  if (ly - kStripTop + kStripRows > image.rows) return std::nullopt;
  const cv::Mat strip = image(cv::Rect(x - kReelCropLeft, y - kStripTop, kReelCropWidth, kStripRows));
  cv::Mat hsv;
  cv::cvtColor(strip, hsv, cv::COLOR_BGR2HSV);
  cv::Mat labels;
  const std::vector<MaskComponent> components = mask_components(coloured_mask(hsv, kStripMinSaturation), labels);

  const MaskComponent* best = nullptr;
  for (const MaskComponent& c : components) {
    const bool candidate = c.left <= kSegmentMaxLeft && c.width >= kSegmentMinWidth && c.height >= kSegmentMinHeight &&
                           c.height <= kSegmentMaxHeight &&
                           static_cast<double>(c.area) / (static_cast<double>(c.width) * c.height) >= kSegmentMinFill;
    if (candidate && (best == nullptr || c.width > best->width)) best = &c;
  }
  if (best == nullptr) return std::nullopt;

  std::vector<double> hues;
  hues.reserve(static_cast<std::size_t>(best->area));
  for (int r = best->top; r < best->top + best->height; ++r) {
    const auto* l = labels.ptr<int>(r);
    const auto* p = hsv.ptr<cv::Vec3b>(r);
    for (int c = best->left; c < best->left + best->width; ++c) {
      if (l[c] == best->label) hues.push_back(p[c][0]);
    }
  }
  core::Json reading = core::Json::object();
  reading["fraction"] = (best->left + best->width) / 300.0;
  reading["color"] = std::string(colour_name(coloured_hue_median(std::move(hues))));
  reading["pixels"] = best->width;
  reading["row"] = best->top;
  reading["height"] = best->height;
  return reading;
}

void ProgressMonitor::reset() {
  samples_.clear();
  conflict_since_.reset();
}

std::optional<core::Json> ProgressMonitor::observe(const std::optional<core::Json>& observation, double now,
                                                   const core::Json& geometry) {
  if (!observation) return std::nullopt;
  const double fraction = required_number(*observation, "fraction");
  if (!samples_.empty() &&
      (now - samples_.back().first > kPauseSeconds || fraction - samples_.back().second > kJumpRise))
    reset();
  samples_.emplace_back(now, fraction);
  while (!samples_.empty() && now - samples_.front().first > kKeepSeconds) samples_.pop_front();

  const std::pair<double, double>* old = nullptr;
  for (auto it = samples_.rbegin(); it != samples_.rend(); ++it) {
    if (now - it->first >= kCompareSeconds) {
      old = &*it;
      break;
    }
  }
  const double change = old ? fraction - old->second : 0.0;
  const char* trend = change > kTrendStep ? "rising" : change < -kTrendStep ? "falling" : old ? "stable" : "measuring";

  const double error = std::fabs(required_number(geometry, "error"));
  const bool inside = error <= core::json_num(geometry, "bar_width", kDefaultBarWidth) / 2.0;
  const bool conflict = std::string_view(trend) == "falling" && error < kConflictError &&
                        core::json_str(geometry, "marker_color", "") == "green";
  if (!conflict) {
    conflict_since_.reset();
  } else if (!conflict_since_) {
    conflict_since_ = now;
  }
  const bool reacquire = conflict_since_ && now - *conflict_since_ >= kReacquireSeconds;
  if (reacquire) conflict_since_.reset();

  core::Json report = *observation;
  report["trend"] = trend;
  report["change"] = core::round_places(change, 5);
  report["window_seconds"] = old ? core::round_places(now - old->first, 3) : 0.0;
  report["geometry_inside"] = inside;
  report["feedback_conflict"] = conflict;
  report["reacquire_requested"] = reacquire;
  return report;
}

}  // namespace vision
