#include "vision/fish_choice_vision.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "core/json.h"
#include "vision/assets.h"

namespace vision {
namespace {

constexpr int kRegionX = FishChoiceVision::REGION[0];
constexpr int kRegionY = FishChoiceVision::REGION[1];
constexpr int kRegionWidth = FishChoiceVision::REGION[2] - FishChoiceVision::REGION[0];
constexpr int kRegionHeight = FishChoiceVision::REGION[3] - FishChoiceVision::REGION[1];

core::Json point_json(const ButtonMatch& m) { return core::Json::array({m.x, m.y}); }

}  // namespace

core::Json FishChoice::to_json() const {
  core::Json points = core::Json::object();
  points["keep"] = point_json(keep);
  points["release"] = point_json(release);
  core::Json out = core::Json::object();
  out["points"] = std::move(points);
  out["score"] = score;
  out["inventory_full"] = inventory_full;
  return out;
}

bool buttons_arranged(const ButtonMatch& keep, const ButtonMatch& release) {
  if (keep.score < FishChoiceVision::kMinScore || release.score < FishChoiceVision::kMinScore) return false;
  if (std::abs(keep.y - release.y) > 4.0) return false;
  const double dx = release.x - keep.x;
  return dx >= 180.0 && dx <= 320.0;
}

FishChoiceVision::FishChoiceVision()
    : keep_(read_grey_asset(asset_path("choice_keep.png"))),
      release_(read_grey_asset(asset_path("choice_release.png"))) {}

ButtonMatch FishChoiceVision::best_match(const cv::Mat& gray, const cv::Mat& templ) const {
  cv::Mat scores;
  cv::matchTemplate(gray, templ, scores, cv::TM_CCOEFF_NORMED);
  double best = 0.0;
  cv::Point at;
  cv::minMaxLoc(scores, nullptr, &best, nullptr, &at);
  return {best, at.x + templ.cols / 2.0 + kRegionX, at.y + templ.rows / 2.0 + kRegionY};
}

std::optional<FishChoice> FishChoiceVision::find(const cv::Mat& image) const {
  if (image.rows != kRegionHeight || image.cols != kRegionWidth) return std::nullopt;
  for (const cv::Mat* t : {&keep_, &release_})
    if (t->rows > image.rows || t->cols > image.cols) return std::nullopt;
  cv::Mat gray;
  cv::cvtColor(image, gray, cv::COLOR_BGR2GRAY);
  const ButtonMatch keep = best_match(gray, keep_);
  if (keep.score < kMinScore) return std::nullopt;
  const ButtonMatch release = best_match(gray, release_);
  if (!buttons_arranged(keep, release)) return std::nullopt;
  return FishChoice{keep, release, std::min(keep.score, release.score), inventory_full(image, keep.x, keep.y)};
}

bool FishChoiceVision::inventory_full(const cv::Mat& image, double keep_x, double keep_y) const {
  // The integer part of the centre, in the region image's own pixels.
  const int x = static_cast<int>(std::trunc(keep_x)) - kRegionX;
  const int y = static_cast<int>(std::trunc(keep_y)) - kRegionY;
  const int top = std::max(0, y - 60);
  const int bottom = std::min(image.rows, std::max(0, y - 20));
  const int left = std::max(0, x - 150);
  const int right = std::min(image.cols, std::max(0, x + 160));
  if (bottom <= top || right <= left) return false;
  cv::Mat hsv, orange;
  cv::cvtColor(image(cv::Range(top, bottom), cv::Range(left, right)), hsv, cv::COLOR_BGR2HSV);
  cv::inRange(hsv, cv::Scalar(10, 110, 150), cv::Scalar(30, 255, 255), orange);
  return cv::countNonZero(orange) >= kMinOrangePixels;
}

}  // namespace vision
