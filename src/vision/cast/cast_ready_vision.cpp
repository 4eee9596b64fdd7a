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
}

cv::Mat CastReadyVision::edges(const cv::Mat& image) {
  // The grey conversion writes a new image, so the Sobel border reflects within `image` even when
  // it is a view into a larger frame.
  cv::Mat grey, grey_float, gradient;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  grey.convertTo(grey_float, CV_32F);
  cv::Sobel(grey_float, gradient, CV_32F, 1, 0, 3, 1.0, 0.0, cv::BORDER_REFLECT_101);
  return gradient;
}

CastReadyMatch CastReadyVision::measure_scale(const cv::Mat& image, const CorrelationImage& window,
                                              const Pattern& p) const {
  CastReadyMatch m;
  m.scale = p.scale;
  if (p.options.cols() > kWindowWidth || p.options.rows() > kWindowHeight) return m;
  cv::Mat scores;
  window.match(p.options, scores);
  const Best options = first_maximum(scores);
  m.options_score = options.score;
  if (m.options_score < kMatchThreshold) return m;
  const cv::Point offset = prompt_offset(p.scale);
  const int px = kWindowX + options.at.x + offset.x;
  const int py = kWindowY + options.at.y - offset.y;
  const int left = std::max(0, px - kCropLeft);
  const int top = std::max(0, py - kCropAbove);
  const int right = std::min(kFrameWidth, px + p.prompt.cols + kCropRight);
  const int bottom = std::min(kFrameHeight, py + p.prompt.rows + kCropBelow);
  if (right - left < p.prompt.cols || bottom - top < p.prompt.rows) return m;
  cv::matchTemplate(edges(image(cv::Rect(left, top, right - left, bottom - top))), p.prompt, scores,
                    cv::TM_CCOEFF_NORMED);
  const Best prompt = first_maximum(scores);
  m.prompt_measured = true;
  m.prompt_score = prompt.score;
  m.prompt_position = {left + prompt.at.x, top + prompt.at.y};
  return m;
}

std::vector<CastReadyMatch> CastReadyVision::measure(const cv::Mat& image) const {
  if (image.rows != kFrameHeight || image.cols != kFrameWidth || image.type() != CV_8UC3) return {};
  // The window's spectrum is made once and shared by the scales, which are measured in parallel.
  const cv::Mat window_edges = edges(image(cv::Rect(kWindowX, kWindowY, kWindowWidth, kWindowHeight)));
  const CorrelationImage window(window_edges);
  std::vector<CastReadyMatch> matches(patterns_.size());
  cv::parallel_for_(cv::Range(0, static_cast<int>(patterns_.size())), [&](const cv::Range& part) {
    for (int i = part.start; i < part.end; ++i) matches[i] = measure_scale(image, window, patterns_[i]);
  });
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
