#pragma once
// The full-scale HUD word search written the direct way, as the reference the search is measured
// and tested against: the edge image of the whole grey image, then cv::matchTemplate
// (TM_CCOEFF_NORMED) and cv::minMaxLoc per name whose template fits.
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/hud_search.h"

namespace test_support {

inline std::vector<vision::HudHit> direct_hud_search(const vision::HudTextSearch& search, const cv::Mat& gray,
                                                     const std::vector<std::string>& names) {
  const auto templates = search.templates();
  const cv::Mat edges = vision::text_edges(gray);
  std::vector<vision::HudHit> hits;
  for (const auto& name : names) {
    for (const auto& [key, templ] : templates) {
      if (key != name) continue;
      if (templ.rows > edges.rows || templ.cols > edges.cols) break;
      cv::Mat scores;
      cv::matchTemplate(edges, templ, scores, cv::TM_CCOEFF_NORMED);
      double best = 0.0;
      cv::Point at;
      cv::minMaxLoc(scores, nullptr, &best, nullptr, &at);
      hits.push_back({name, best, at.x, at.y});
      break;
    }
  }
  return hits;
}

}  // namespace test_support
