#include "tasks/offer_guard.h"

#include <cmath>
#include <string>

#include <opencv2/imgproc.hpp>

#include "core/errors.h"
#include "core/json.h"
#include "core/pynum.h"
#include "core/run_channel.h"
#include "engine/input/windows_input.h"

namespace tasks {
namespace {

constexpr int kCapMaskAbove = 200;
constexpr int kCapMinSide = 22;
constexpr int kCapMaxSide = 36;
constexpr int kCapMaxSideDifference = 5;
constexpr double kCapMinFill = 0.7;
constexpr double kPairMinDx = 360.0;
constexpr double kPairMaxDx = 620.0;
constexpr double kPairMaxDy = 4.0;
constexpr double kLetterMinScore = 0.6;

cv::Mat read_template(const std::filesystem::path& assets, const std::string& letter) {
  const std::string name = "offer_key_" + letter + ".png";
  try {
    return vision::read_grey_asset(assets / name);
  } catch (const std::exception&) {
    throw core::CodedError("offer_template_missing", name + " missing");
  }
}

bool is_key_cap(const int* stat) {
  const int width = stat[cv::CC_STAT_WIDTH];
  const int height = stat[cv::CC_STAT_HEIGHT];
  return width >= kCapMinSide && width <= kCapMaxSide && height >= kCapMinSide && height <= kCapMaxSide &&
         std::abs(width - height) <= kCapMaxSideDifference && stat[cv::CC_STAT_AREA] >= kCapMinFill * width * height;
}

}  // namespace

core::Json FoundOffer::to_json() const {
  return core::Json{{"point", core::Json::array({point.x, point.y})}, {"n_score", n_score}, {"y_score", y_score}};
}

std::vector<cv::Point2d> key_caps(const cv::Mat& gray, double x0, double y0) {
  cv::Mat mask;
  cv::compare(gray, kCapMaskAbove, mask, cv::CMP_GT);
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
  std::vector<cv::Point2d> caps;
  for (int label = 1; label < count; ++label) {
    if (!is_key_cap(stats.ptr<int>(label))) continue;
    const double* centre = centroids.ptr<double>(label);
    caps.emplace_back(centre[0] + x0, centre[1] + y0);
  }
  return caps;
}

bool caps_pair(const cv::Point2d& left, const cv::Point2d& right) {
  const double dx = right.x - left.x;
  return dx >= kPairMinDx && dx <= kPairMaxDx && std::abs(right.y - left.y) <= kPairMaxDy;
}

OfferDetector::OfferDetector(const std::filesystem::path& assets)
    : n_(read_template(assets, "n")), y_(read_template(assets, "y")) {}

OfferDetector::OfferDetector(cv::Mat n, cv::Mat y) : n_(std::move(n)), y_(std::move(y)) {}

double OfferDetector::letter(const cv::Mat& gray, cv::Point2d centre, const cv::Mat& templ) {
  const int x = static_cast<int>(core::round_half_even(centre.x));
  const int y = static_cast<int>(core::round_half_even(centre.y));
  const int half = kKeyCapSide / 2;
  if (x - half < 0 || y - half < 0 || x + half > gray.cols || y + half > gray.rows) return 0.0;
  if (templ.rows != kKeyCapSide || templ.cols != kKeyCapSide) return 0.0;
  cv::Mat score;
  cv::matchTemplate(gray(cv::Rect(x - half, y - half, kKeyCapSide, kKeyCapSide)), templ, score, cv::TM_CCOEFF_NORMED);
  return score.at<float>(0, 0);
}

std::optional<FoundOffer> OfferDetector::find(const cv::Mat& frame) const {
  cv::Mat gray;
  cv::cvtColor(frame(kOfferRegion), gray, cv::COLOR_BGR2GRAY);
  return find_in_region(gray);
}

std::optional<FoundOffer> OfferDetector::find_in_region(const cv::Mat& gray) const {
  const std::vector<cv::Point2d> caps = key_caps(gray);
  // Every cap as the N cap on the right, then every cap as the Y cap on its left; the first pair
  // whose letters both match wins.
  for (const cv::Point2d& right : caps) {
    for (const cv::Point2d& left : caps) {
      if (!caps_pair(left, right)) continue;
      const double n_score = letter(gray, right, n_);
      const double y_score = letter(gray, left, y_);
      if (n_score >= kLetterMinScore && y_score >= kLetterMinScore)
        return FoundOffer{{right.x + kOfferRegion.x, right.y + kOfferRegion.y},
                          core::round_places(n_score, 3),
                          core::round_places(y_score, 3)};
    }
  }
  return std::nullopt;
}

OfferGuard::OfferGuard(bool enabled, core::RunChannel* channel, const std::filesystem::path& assets)
    : enabled_(enabled), channel_(channel) {
  if (enabled_) detector_.emplace(assets);
}

bool OfferGuard::tick(platform::ScreenGrabber& screen, const platform::Box& box, engine::WindowsInput& mouse,
                      double now) {
  if (!enabled_ || now < next_) return false;
  next_ = now + kOfferPollInterval;
  // The region alone stands for the reference frame: nothing outside it is ever looked at.
  const cv::Mat& gray = grabber_.grab(screen, box, kOfferRegion, MinimumSize::none, GrabPixels::grey);
  const std::optional<FoundOffer> found = detector_->find_in_region(gray);
  if (!found) {
    seen_ = false;
    return false;
  }
  if (!seen_) {
    seen_ = true;
    next_ = now + kOfferConfirmDelay;
    return false;
  }
  if (now - pressed_at_ < kOfferTapSpacing) return false;
  if (!mouse.tap_key(kOfferVkN)) return false;
  pressed_at_ = now;
  seen_ = false;
  if (channel_) channel_->emit("offer_declined", found->to_json());
  return true;
}

}  // namespace tasks
