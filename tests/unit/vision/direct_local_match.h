#pragma once
// The engine vision's local candidate search (Vision::match in a box, without the coarse stage)
// written the direct way: cv::matchTemplate over the whole grey crop and cv::minMaxLoc for every
// phase template, then every word's edge image likewise. The form that the frequency-domain local
// search must equal, used by the equality tests and, for the speed ratio, by the benchmarks.
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/detection.h"
#include "vision/engine/anchor_match.h"
#include "vision/engine/search_box.h"
#include "vision/engine/vision.h"
#include "vision/hud_search.h"

namespace vision_direct {

// `box` must lie inside the frame.
inline std::vector<vision::Detection> direct_local_match(const cv::Mat& image, vision::SearchBox box,
                                                         const std::vector<std::string>& names,
                                                         const vision::Vision& v) {
  cv::Mat crop;
  cv::cvtColor(image(cv::Rect(box.x1, box.y1, box.x2 - box.x1, box.y2 - box.y1)), crop, cv::COLOR_BGR2GRAY);
  const auto best = [](const cv::Mat& searched, const cv::Mat& templ, double& score) {
    cv::Mat scores;
    cv::matchTemplate(searched, templ, scores, cv::TM_CCOEFF_NORMED);
    cv::Point at;
    cv::minMaxLoc(scores, nullptr, &score, nullptr, &at);
    return at;
  };
  const auto fits = [&](const cv::Mat& templ) { return templ.rows <= crop.rows && templ.cols <= crop.cols; };
  std::vector<vision::Detection> found;
  for (const auto& name : names) {
    const cv::Mat& templ = v.template_of(name);
    if (!fits(templ)) continue;
    double score = 0.0;
    const cv::Point at = best(crop, templ, score);
    found.emplace_back(vision::phase_of_template(name), score, box.x1 + at.x, box.y1 + at.y, core::Json::object(),
                       name);
  }
  const cv::Mat edges = vision::text_edges(crop);
  const auto words = v.text_search.templates();
  std::vector<vision::HudHit> hits;
  for (const auto& name : names) {
    for (const auto& [word_name, word] : words) {
      if (word_name != name || !fits(word)) continue;
      double score = 0.0;
      const cv::Point at = best(edges, word, score);
      hits.push_back({name, score, at.x, at.y});
    }
  }
  for (auto& d : vision::hud_text_candidates(hits, box.x1, box.y1)) found.push_back(std::move(d));
  return found;
}

}  // namespace vision_direct
