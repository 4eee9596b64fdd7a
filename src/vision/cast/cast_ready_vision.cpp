#include "vision/cast/cast_ready_vision.h"

#include <algorithm>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "core/json.h"
#include "core/pynum.h"
#include "vision/assets.h"

namespace vision {
namespace {

constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;
// Margins of the prompt crop around the expected prompt box.
constexpr int kCropLeft = 24, kCropRight = 25, kCropAbove = 7, kCropBelow = 8;

struct Best {
  double score = 0.0;
  cv::Point at;
};

// The first maximum, in row-major order, of a score map.
Best first_maximum(const cv::Mat& scores) {
  Best best;
  cv::minMaxLoc(scores, nullptr, &best.score, nullptr, &best.at);
  return best;
}

}  // namespace

cv::Point prompt_offset(double scale) {
  return {static_cast<int>(core::round_half_even(85 * scale)), static_cast<int>(core::round_half_even(35 * scale))};
}

std::optional<core::Json> cast_ready_result(const std::vector<CastReadyMatch>& matches, const AimMarker& marker) {
  const CastReadyMatch* best = nullptr;
  for (const CastReadyMatch& m : matches) {
    if (!m.prompt_measured || m.options_score < CastReadyVision::kMatchThreshold) continue;
    if (m.prompt_score < CastReadyVision::kMatchThreshold && marker.color != "red") continue;
    if (!best || m.options_score > best->options_score) best = &m;
  }
  if (!best) return std::nullopt;
  core::Json found = marker.to_json();
  found["cast_ready"] = marker.cast_ready() && best->prompt_score >= CastReadyVision::kMatchThreshold;
  found["prompt_score"] = best->prompt_score;
  found["options_score"] = best->options_score;
  found["acquisition"] = "fishing_setup_and_aim_dot";
  found["prompt_position"] = core::Json::array({best->prompt_position.x, best->prompt_position.y});
  found["prompt_scale"] = best->scale;
  return found;
}

CastReadyVision::CastReadyVision()
    : CastReadyVision(read_colour_asset(asset_path("cast_ready_prompt.png")),
                      read_colour_asset(asset_path("cast_ready_options.png"))) {}

CastReadyVision::CastReadyVision(const cv::Mat& prompt, const cv::Mat& options) {
  const auto scaled = [](const cv::Mat& image, double scale) {
    if (scale == 1.0) return image;
    cv::Mat resized;
    cv::resize(image, resized, cv::Size(), scale, scale, cv::INTER_LINEAR);
    return resized;
  };
  for (const double scale : kScales) {
    patterns_.push_back({scale, edges(scaled(prompt, scale)), PreparedTemplate(edges(scaled(options, scale)))});
  }
  const cv::Size window(kWindowWidth, kWindowHeight);
  std::vector<cv::Mat> options_edges;
  std::vector<cv::Size> sizes;
  for (const Pattern& p : patterns_) {
    options_edges.push_back(p.options.image());
    sizes.push_back(p.options.image().size());
  }
  if (PlaneCorrelation::supports(window, sizes))
    options_planes_ = std::make_unique<const PlaneCorrelation>(window, options_edges);
  for (const Pattern& p : patterns_) {
    const cv::Size crop(p.prompt.cols + kCropLeft + kCropRight, p.prompt.rows + kCropAbove + kCropBelow);
    const bool fast = PlaneCorrelation::supports(crop, {p.prompt.size()});
    prompt_planes_.push_back(fast ? std::make_unique<const PlaneCorrelation>(crop, std::vector<cv::Mat>{p.prompt})
                                  : nullptr);
  }
}

cv::Mat CastReadyVision::edges(const cv::Mat& image) {
  cv::Mat gradient;
  edges(image, gradient);
  return gradient;
}

void CastReadyVision::edges(const cv::Mat& image, cv::Mat& out) {
  // The grey conversion writes an image of its own, so the Sobel border reflects within `image`
  // even when it is a view into a larger frame. The filter reads the 8-bit grey directly: its
  // sums are small integers, exact in float, as from a float copy of the grey.
  thread_local cv::Mat grey;  // scratch, reused from call to call
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  cv::Sobel(grey, out, CV_32F, 1, 0, 3, 1.0, 0.0, cv::BORDER_REFLECT_101);
}

void CastReadyVision::measure_prompt(const cv::Mat& image, const Pattern& p, cv::Point options_at,
                                     CastReadyMatch& m) const {
  if (m.options_score < kMatchThreshold) return;
  const cv::Point offset = prompt_offset(p.scale);
  const int px = kWindowX + options_at.x + offset.x;
  const int py = kWindowY + options_at.y - offset.y;
  const int left = std::max(0, px - kCropLeft);
  const int top = std::max(0, py - kCropAbove);
  const int right = std::min(kFrameWidth, px + p.prompt.cols + kCropRight);
  const int bottom = std::min(kFrameHeight, py + p.prompt.rows + kCropBelow);
  if (right - left < p.prompt.cols || bottom - top < p.prompt.rows) return;
  const cv::Mat crop = edges(image(cv::Rect(left, top, right - left, bottom - top)));
  const PlaneCorrelation* plane = prompt_planes_[&p - patterns_.data()].get();
  Best prompt;
  if (plane && plane->image_size() == crop.size()) {
    const PlaneCorrelation::Peak peak = plane->peaks(crop).front();
    prompt = {peak.score, peak.at};
  } else {
    cv::Mat scores;
    cv::matchTemplate(crop, p.prompt, scores, cv::TM_CCOEFF_NORMED);
    prompt = first_maximum(scores);
  }
  m.prompt_measured = true;
  m.prompt_score = prompt.score;
  m.prompt_position = {left + prompt.at.x, top + prompt.at.y};
}

std::vector<CastReadyMatch> CastReadyVision::measure(const cv::Mat& image) const {
  if (image.rows != kFrameHeight || image.cols != kFrameWidth || image.type() != CV_8UC3) return {};
  thread_local cv::Mat window_edges;  // a frame's worth of scratch, reused from call to call
  edges(image(cv::Rect(kWindowX, kWindowY, kWindowWidth, kWindowHeight)), window_edges);
  std::vector<CastReadyMatch> matches(patterns_.size());
  std::vector<cv::Point> options_at(patterns_.size());
  for (std::size_t i = 0; i < patterns_.size(); ++i) matches[i].scale = patterns_[i].scale;
  if (options_planes_) {
    // The window's spectra are made once and the scales matched in parallel.
    const std::vector<PlaneCorrelation::Peak> peaks = options_planes_->peaks(window_edges);
    for (std::size_t i = 0; i < peaks.size(); ++i) {
      matches[i].options_score = peaks[i].score;
      options_at[i] = peaks[i].at;
    }
  } else {
    const CorrelationImage window(window_edges);
    cv::parallel_for_(cv::Range(0, static_cast<int>(patterns_.size())), [&](const cv::Range& part) {
      for (int i = part.start; i < part.end; ++i) {
        const PreparedTemplate& options = patterns_[i].options;
        if (options.cols() > kWindowWidth || options.rows() > kWindowHeight) continue;
        const auto [score, at] = window.best(options);
        matches[i].options_score = score;
        options_at[i] = at;
      }
    });
  }
  // Most frames pass at one scale at most, so the prompt crops are matched one after the other.
  for (std::size_t i = 0; i < patterns_.size(); ++i) measure_prompt(image, patterns_[i], options_at[i], matches[i]);
  return matches;
}

std::optional<core::Json> CastReadyVision::find(const cv::Mat& image) const {
  const std::vector<CastReadyMatch> matches = measure(image);
  const bool any_prompt =
      std::any_of(matches.begin(), matches.end(), [](const CastReadyMatch& m) { return m.prompt_measured; });
  if (!any_prompt) return std::nullopt;
  return cast_ready_result(matches, read_aim_marker(image));
}

}  // namespace vision
