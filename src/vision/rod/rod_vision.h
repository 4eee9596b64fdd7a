#pragma once
// Recognition of the game's equipment screens by template matching, mostly on edge images: the
// warning that the rod is not assembled, the open equipment menu by its bottom strip, the five
// part slots, the empty-slot icons, the rows of a slot's item list and three baits by picture.
//
// Every region is in the 1920 x 1080 reference frame. An object is complete once constructed;
// only the probe's memory of its last edge images and their scores changes afterwards, which
// never changes a result. It is used by one thread at a time.
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include "tasks/rod_catalogue.h"
#include "vision/rod/probe_memo.h"

namespace platform {
class ScreenGrabber;
struct Box;
}  // namespace platform

namespace vision {

// The expected centre of each part's slot, in part order.
inline const std::array<cv::Point, tasks::PART_COUNT> EXPECTED = {
    cv::Point{580, 610}, cv::Point{1003, 583}, cv::Point{1454, 556}, cv::Point{1578, 547}, cv::Point{1704, 541}};

// Regions as (x1, y1, x2, y2) with exclusive ends.
struct RefRegion {
  int x1, y1, x2, y2;
  cv::Rect rect() const { return {x1, y1, x2 - x1, y2 - y1}; }
};
inline constexpr RefRegion kWarningRegion{0, 570, 520, 920};
inline constexpr RefRegion kAnchorStrip{450, 955, 1470, 1060};
inline constexpr RefRegion kProbeStrip{450, 954, 1470, 1060};
inline const cv::Rect kWarningHeader{0, 0, 122, 18};

// Grey (luma weights), then Canny 45/100 with a 3x3 aperture and the L1 norm.
cv::Mat edges(const cv::Mat& bgr);

// The edge images of a template halved with each of the four row and column parities, in the
// order (0, 0), (0, 1), (1, 0), (1, 1) of (top, left) padding.
std::vector<cv::Mat> half_patterns(const cv::Mat& bgr);

std::filesystem::path rod_assets_dir();  // ROOT / "assets" / "rod"

// The file read whole and decoded in `flags` mode (cv::ImreadModes). A missing file throws the
// file system's error naming it; bytes that do not decode give an empty image.
cv::Mat read_asset(std::string_view name, int flags, const std::filesystem::path& folder);

// Score of `templ` in `image`: the largest TM_CCOEFF_NORMED value. Throws when `templ` is larger.
double template_score(const cv::Mat& image, const cv::Mat& templ);

// The decisions at their thresholds.
bool warning_confirmed(double legacy, double header);  // legacy >= 0.72 or header >= 0.86
bool trash_row(double trash_score);                    // > 0.7
bool empty_icon_seen(double icon_score);               // > 0.74
// Pairs sorted best first: the first name when above 0.83 and more than 0.1 above the second.
std::optional<std::string> clear_bait(const std::vector<std::pair<double, std::string>>& sorted);

struct ProbeScores {
  double broken = 0.0, ready = 0.0, missing = 0.0;
};

struct RepairWarning {
  bool confirmed = false;
  double legacy_score = 0.0;
  double header_score = 0.0;
};

class RodVision {
 public:
  // Loads every template from `folder`; throws when a file is missing or a colour one is unusable.
  explicit RodVision(const std::filesystem::path& folder = rod_assets_dir());

  double anchor(const cv::Mat& frame, std::string_view name) const;
  ProbeScores probe(platform::ScreenGrabber& screen, const platform::Box& box) const;
  RepairWarning repair_warning(const cv::Mat& frame) const;
  std::vector<std::pair<tasks::Part, cv::Rect>> slots(const cv::Mat& frame) const;
  std::vector<cv::Point2d> options(const cv::Mat& frame, const cv::Rect& slot) const;
  std::vector<tasks::Part> missing_icons(const cv::Mat& frame) const;
  std::optional<std::string> bait_name(const cv::Mat& frame, cv::Point2d point) const;

 private:
  const cv::Mat& named_template(std::string_view name) const;

  cv::Mat broken_, ready_, missing_, trash_;
  std::vector<cv::Mat> probe_broken_, probe_ready_, probe_missing_;
  cv::Mat warning_header_;
  std::vector<cv::Mat> warning_probe_;
  std::vector<std::pair<tasks::Part, std::vector<cv::Mat>>> empty_;
  std::vector<std::pair<std::string, cv::Mat>> baits_;
  mutable ProbeMemo warning_memo_, strip_memo_;
};

// The best score of several templates in one image.
double best_score(const cv::Mat& image, const std::vector<cv::Mat>& templates);

}  // namespace vision
