#pragma once
// The fishing-setup prompt finder written the direct way: grey, float, Sobel, cv::matchTemplate
// for the options at every scale and for the prompt in its crop, cv::minMaxLoc for the peaks. The
// form that CastReadyVision::find must equal, used by its equality test and, for the speed ratio,
// by the benchmark.
#include <algorithm>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "core/json.h"
#include "vision/cast/aim_marker.h"
#include "vision/cast/cast_ready_vision.h"

namespace vision_direct {

inline cv::Mat direct_edges(const cv::Mat& bgr) {
  cv::Mat grey, grey_float, gradient;
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  grey.convertTo(grey_float, CV_32F);
  cv::Sobel(grey_float, gradient, CV_32F, 1, 0, 3, 1.0, 0.0, cv::BORDER_REFLECT_101);
  return gradient;
}

inline std::vector<vision::CastReadyMatch> direct_cast_ready_measure(const vision::CastReadyVision& v,
                                                                     const cv::Mat& image) {
  using vision::CastReadyVision;
  const cv::Mat window = direct_edges(image(cv::Rect(CastReadyVision::kWindowX, CastReadyVision::kWindowY,
                                                     CastReadyVision::kWindowWidth, CastReadyVision::kWindowHeight)));
  std::vector<vision::CastReadyMatch> matches;
  for (const CastReadyVision::Pattern& p : v.patterns()) {
    vision::CastReadyMatch m;
    m.scale = p.scale;
    cv::Mat scores;
    cv::matchTemplate(window, p.options.image(), scores, cv::TM_CCOEFF_NORMED);
    cv::Point at;
    cv::minMaxLoc(scores, nullptr, &m.options_score, nullptr, &at);
    if (m.options_score >= CastReadyVision::kMatchThreshold) {
      const cv::Point offset = vision::prompt_offset(p.scale);
      const int px = CastReadyVision::kWindowX + at.x + offset.x;
      const int py = CastReadyVision::kWindowY + at.y - offset.y;
      const int left = std::max(0, px - 24), top = std::max(0, py - 7);
      const int right = std::min(image.cols, px + p.prompt.cols + 25);
      const int bottom = std::min(image.rows, py + p.prompt.rows + 8);
      if (right - left >= p.prompt.cols && bottom - top >= p.prompt.rows) {
        cv::matchTemplate(direct_edges(image(cv::Rect(left, top, right - left, bottom - top))), p.prompt, scores,
                          cv::TM_CCOEFF_NORMED);
        cv::Point prompt_at;
        cv::minMaxLoc(scores, nullptr, &m.prompt_score, nullptr, &prompt_at);
        m.prompt_measured = true;
        m.prompt_position = {left + prompt_at.x, top + prompt_at.y};
      }
    }
    matches.push_back(m);
  }
  return matches;
}

inline std::optional<core::Json> direct_cast_ready_find(const vision::CastReadyVision& v, const cv::Mat& image) {
  const std::vector<vision::CastReadyMatch> matches = direct_cast_ready_measure(v, image);
  if (std::none_of(matches.begin(), matches.end(), [](const auto& m) { return m.prompt_measured; }))
    return std::nullopt;
  return vision::cast_ready_result(matches, vision::read_aim_marker(image));
}

}  // namespace vision_direct
