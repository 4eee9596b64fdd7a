// qf-probe hud [--box x,y,w,h] <png...>: the HUD word search with the five phase templates, over
// the whole reference frame with the coarse pass, or at full scale inside a box of it (hits are
// then given in frame pixels, as the engine vision adds the box corner).
#include <cstdio>
#include <optional>
#include <sstream>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "core/json.h"
#include "probe/probe.h"
#include "vision/assets.h"
#include "vision/hud_search.h"

namespace probe {
namespace {

const std::vector<std::string> kWords{"hook", "reel", "cast", "cast_power", "cast_power_day"};

cv::Rect parse_box(const std::string& text) {
  std::istringstream in(text);
  cv::Rect box;
  char c1 = 0, c2 = 0, c3 = 0;
  if (!(in >> box.x >> c1 >> box.y >> c2 >> box.width >> c3 >> box.height) || c1 != ',' || c2 != ',' || c3 != ',' ||
      !in.eof())
    throw std::invalid_argument("--box takes x,y,w,h");
  return box;
}

}  // namespace

int hud_command(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  std::optional<cv::Rect> box;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--box" && i + 1 < args.size()) {
      box = parse_box(args[++i]);
    } else {
      files.push_back(args[i]);
    }
  }
  vision::HudTextSearch::TemplateMap templates;
  for (const auto& w : kWords) templates.emplace_back(w, vision::read_grey_asset(vision::asset_path(w + ".png")));
  const vision::HudTextSearch search(templates);

  return for_each_frame(files, "hits", [&](const cv::Mat& picture) {
    cv::Mat gray;
    cv::cvtColor(reference_frame(picture), gray, cv::COLOR_BGR2GRAY);
    const cv::Rect area = box ? *box & cv::Rect(0, 0, gray.cols, gray.rows) : cv::Rect(0, 0, gray.cols, gray.rows);
    if (area.empty()) throw std::invalid_argument("the box lies outside the frame");
    core::Json hits = core::Json::array();
    for (const auto& h : search.match(gray(area), kWords, !box))
      hits.push_back(core::Json::array({h.name, h.score, h.x + area.x, h.y + area.y}));
    return hits;
  });
}

}  // namespace probe
