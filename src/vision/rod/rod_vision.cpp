#include "vision/rod/rod_vision.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <tuple>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core/pynum.h"
#include "platform/files.h"
#include "platform/screen_grabber.h"
#include "vision/assets.h"

namespace vision {
namespace {

constexpr double kRefWidth = 1920.0;
constexpr double kRefHeight = 1080.0;
constexpr int kSlotMin = 72, kSlotMax = 104;
constexpr double kSlotReach = 45.0;
constexpr int kRowOffset = 108, kRowStep = 94, kRowCount = 7, kListBottom = 1050;
constexpr double kBorderMeanMax = 62.0, kCentreDeviationMin = 9.0;
constexpr int kBaitHalf = 40;

int round_even(double v) { return static_cast<int>(core::round_half_even(v)); }

// The probe's grab of one reference region scaled into the window box; no minimum size.
platform::Box grab_box(const platform::Box& box, const RefRegion& r) {
  const double sx = box.width / kRefWidth, sy = box.height / kRefHeight;
  return {box.left + round_even(r.x1 * sx), box.top + round_even(r.y1 * sy), round_even((r.x2 - r.x1) * sx),
          round_even((r.y2 - r.y1) * sy)};
}

// Edge image of one grabbed region, brought to half its reference size.
cv::Mat half_edges(platform::ScreenGrabber& screen, const platform::Box& box, const RefRegion& r) {
  const cv::Mat grabbed = screen.grab(grab_box(box, r));
  cv::Mat bgr, half;
  cv::cvtColor(grabbed, bgr, cv::COLOR_BGRA2BGR);
  cv::resize(bgr, half, cv::Size((r.x2 - r.x1) / 2, (r.y2 - r.y1) / 2), 0, 0, cv::INTER_AREA);
  return edges(half);
}

cv::Mat colour_edges(std::string_view name, const std::filesystem::path& folder) {
  return edges(read_asset(name, cv::IMREAD_COLOR, folder));
}

// The cell's dark border and textured centre say that it holds an item.
bool looks_like_item(const cv::Mat& cell) {
  const int w = cell.cols, h = cell.rows;
  double sum = 0.0;
  std::size_t count = 0;
  for (const auto& [first, last] : {std::pair{4, 8}, std::pair{h - 9, h - 5}}) {
    for (int y = first; y <= last; ++y) {
      const cv::Vec3b* row = cell.ptr<cv::Vec3b>(y);
      for (int x = 5; x <= w - 6; ++x) {
        for (int c = 0; c < 3; ++c) sum += row[x][c];
        count += 3;
      }
    }
  }
  if (count == 0 || sum / static_cast<double>(count) > kBorderMeanMax) return false;
  cv::Mat grey;
  cv::cvtColor(cell(cv::Range(15, h - 15), cv::Range(15, w - 15)), grey, cv::COLOR_BGR2GRAY);
  cv::Scalar mean, deviation;
  cv::meanStdDev(grey, mean, deviation);  // population deviation
  return deviation[0] >= kCentreDeviationMin;
}

}  // namespace

cv::Mat edges(const cv::Mat& bgr) {
  cv::Mat grey, out;
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  cv::Canny(grey, out, 45, 100, 3, false);
  return out;
}

std::vector<cv::Mat> half_patterns(const cv::Mat& bgr) {
  std::vector<cv::Mat> patterns;
  for (int top = 0; top < 2; ++top) {
    for (int left = 0; left < 2; ++left) {
      cv::Mat padded, half;
      cv::copyMakeBorder(bgr, padded, top, (bgr.rows + top) % 2, left, (bgr.cols + left) % 2, cv::BORDER_REPLICATE);
      cv::resize(padded, half, cv::Size(padded.cols / 2, padded.rows / 2), 0, 0, cv::INTER_AREA);
      patterns.push_back(edges(half));
    }
  }
  return patterns;
}

std::filesystem::path rod_assets_dir() { return assets_dir() / "rod"; }

cv::Mat read_asset(std::string_view name, int flags, const std::filesystem::path& folder) {
  const std::string bytes = platform::read_file(folder / name);
  if (bytes.empty()) return {};
  const cv::Mat raw(1, static_cast<int>(bytes.size()), CV_8UC1, const_cast<char*>(bytes.data()));
  return cv::imdecode(raw, flags);
}

double template_score(const cv::Mat& image, const cv::Mat& templ) {
  if (templ.empty() || templ.rows > image.rows || templ.cols > image.cols)
    throw std::invalid_argument("template of " + std::to_string(templ.cols) + "x" + std::to_string(templ.rows) +
                                " does not fit an image of " + std::to_string(image.cols) + "x" +
                                std::to_string(image.rows));
  cv::Mat map;
  cv::matchTemplate(image, templ, map, cv::TM_CCOEFF_NORMED);
  double low = 0.0, high = 0.0;
  cv::minMaxLoc(map, &low, &high);
  return high;
}

double best_score(const cv::Mat& image, const std::vector<cv::Mat>& templates) {
  double best = -1.0;
  for (const cv::Mat& t : templates) best = std::max(best, template_score(image, t));
  return best;
}

bool warning_confirmed(double legacy, double header) { return legacy >= 0.72 || header >= 0.86; }
bool trash_row(double trash_score) { return trash_score > 0.7; }
bool empty_icon_seen(double icon_score) { return icon_score > 0.74; }

std::optional<std::string> clear_bait(const std::vector<std::pair<double, std::string>>& sorted) {
  if (sorted.empty()) return std::nullopt;
  const double second = sorted.size() > 1 ? sorted[1].first : -1.0;
  if (sorted[0].first > 0.83 && sorted[0].first - second > 0.1) return sorted[0].second;
  return std::nullopt;
}

RodVision::RodVision(const std::filesystem::path& folder) {
  const cv::Mat broken = read_asset("broken.png", cv::IMREAD_COLOR, folder);
  broken_ = edges(broken);
  probe_broken_ = half_patterns(broken);
  const cv::Mat header = broken(kWarningHeader).clone();
  warning_header_ = edges(header);
  warning_probe_ = half_patterns(header);
  const cv::Mat ready = read_asset("ready.png", cv::IMREAD_COLOR, folder);
  ready_ = edges(ready);
  probe_ready_ = half_patterns(ready);
  const cv::Mat missing = read_asset("missing.png", cv::IMREAD_COLOR, folder);
  missing_ = edges(missing);
  probe_missing_ = half_patterns(missing);
  trash_ = colour_edges("trash.png", folder);
  empty_ = {{tasks::Part::sinker, {colour_edges("empty_sinker.png", folder)}},
            {tasks::Part::hook, {colour_edges("empty_hook.png", folder)}},
            {tasks::Part::bait, {colour_edges("empty_bait.png", folder)}}};
  const auto& bait_items = tasks::catalog_items(tasks::Part::bait);
  baits_ = {{std::string(bait_items[2]), read_asset("bait_worms.png", cv::IMREAD_GRAYSCALE, folder)},
            {std::string(bait_items[1]), read_asset("bait_bread.png", cv::IMREAD_GRAYSCALE, folder)},
            {std::string(bait_items[0]), read_asset("bait_corn.png", cv::IMREAD_GRAYSCALE, folder)}};
}

const cv::Mat& RodVision::named_template(std::string_view name) const {
  if (name == "broken") return broken_;
  if (name == "ready") return ready_;
  if (name == "missing") return missing_;
  if (name == "trash") return trash_;
  throw std::invalid_argument("no rod template named " + std::string(name));
}

double RodVision::anchor(const cv::Mat& frame, std::string_view name) const {
  const RefRegion& region = name == "broken" ? kWarningRegion : kAnchorStrip;
  const cv::Mat g = edges(frame(region.rect()));
  const cv::Mat& t = named_template(name);
  if (g.rows < t.rows || g.cols < t.cols) return 0.0;
  return template_score(g, t);
}

ProbeScores RodVision::probe(platform::ScreenGrabber& screen, const platform::Box& box) const {
  ProbeScores scores;
  const cv::Mat warning = half_edges(screen, box, kWarningRegion);
  scores.broken = warning_memo_.scores(warning, [this](const cv::Mat& edges) {
    return std::vector<double>{std::max(best_score(edges, probe_broken_), best_score(edges, warning_probe_))};
  })[0];
  const cv::Mat strip = half_edges(screen, box, kProbeStrip);
  const std::vector<double>& menu = strip_memo_.scores(strip, [this](const cv::Mat& edges) {
    return std::vector<double>{best_score(edges, probe_ready_), best_score(edges, probe_missing_)};
  });
  scores.ready = menu[0];
  scores.missing = menu[1];
  return scores;
}

RepairWarning RodVision::repair_warning(const cv::Mat& frame) const {
  const cv::Mat g = edges(frame(kWarningRegion.rect()));
  RepairWarning result;
  result.legacy_score = template_score(g, broken_);
  result.header_score = template_score(g, warning_header_);
  result.confirmed = warning_confirmed(result.legacy_score, result.header_score);
  return result;
}

std::vector<std::pair<tasks::Part, cv::Rect>> RodVision::slots(const cv::Mat& frame) const {
  cv::Mat grey, map;
  cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
  cv::Canny(grey, map, 15, 45, 3, false);
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(map, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
  std::vector<cv::Rect> boxes;
  boxes.reserve(contours.size());
  for (const auto& contour : contours) {
    const cv::Rect r = cv::boundingRect(contour);
    if (r.width >= kSlotMin && r.width <= kSlotMax && r.height >= kSlotMin && r.height <= kSlotMax) boxes.push_back(r);
  }
  std::vector<std::pair<tasks::Part, cv::Rect>> found;
  for (tasks::Part part : tasks::PARTS) {
    const cv::Point expected = EXPECTED[static_cast<std::size_t>(part)];
    std::optional<std::tuple<double, int, int, int, int>> best;
    for (const cv::Rect& r : boxes) {
      const double dx = std::abs(r.x + r.width / 2.0 - expected.x);
      const double dy = std::abs(r.y + r.height / 2.0 - expected.y);
      if (dx >= kSlotReach || dy >= kSlotReach) continue;
      const auto key = std::make_tuple(dx + dy, r.x, r.y, r.width, r.height);
      if (!best || key < *best) best = key;
    }
    if (best) {
      const auto [distance, x, y, w, h] = *best;
      found.emplace_back(part, cv::Rect(x, y, w, h));
    }
  }
  return found;
}

std::vector<cv::Point2d> RodVision::options(const cv::Mat& frame, const cv::Rect& slot) const {
  std::vector<cv::Point2d> points;
  for (int i = 0; i < kRowCount; ++i) {
    const int yy = slot.y + kRowOffset + kRowStep * i;
    if (yy + slot.height > kListBottom) break;
    const cv::Mat cell = frame(cv::Rect(slot.x, yy, slot.width, slot.height));
    if (!looks_like_item(cell)) continue;
    if (trash_row(template_score(edges(cell), trash_))) continue;
    points.emplace_back(slot.x + slot.width / 2.0, yy + slot.height / 2.0);
  }
  return points;
}

std::vector<tasks::Part> RodVision::missing_icons(const cv::Mat& frame) const {
  std::vector<tasks::Part> parts;
  for (const auto& [part, slot] : slots(frame)) {
    for (const auto& [icon_part, icons] : empty_) {
      if (icon_part != part) continue;
      const cv::Mat g = edges(frame(slot));
      const bool seen = std::any_of(icons.begin(), icons.end(),
                                    [&](const cv::Mat& icon) { return empty_icon_seen(template_score(g, icon)); });
      if (seen) parts.push_back(part);
    }
  }
  return parts;
}

std::optional<std::string> RodVision::bait_name(const cv::Mat& frame, cv::Point2d point) const {
  const int x = round_even(point.x), y = round_even(point.y);
  const cv::Rect cell(cv::Point(std::max(0, x - kBaitHalf), std::max(0, y - kBaitHalf)),
                      cv::Point(std::min(frame.cols, x + kBaitHalf), std::min(frame.rows, y + kBaitHalf)));
  cv::Mat grey;
  cv::cvtColor(frame(cell), grey, cv::COLOR_BGR2GRAY);
  std::vector<std::pair<double, std::string>> scored;
  for (const auto& [name, picture] : baits_) scored.emplace_back(template_score(grey, picture), name);
  std::sort(scored.begin(), scored.end(), std::greater<>());
  return clear_bait(scored);
}

}  // namespace vision
