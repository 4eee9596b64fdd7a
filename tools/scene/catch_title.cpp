// The catch title: the name line large, the weight line below it, both centred.
#include <algorithm>

#include "scene/scene.h"
#include "scene/text_element.h"

namespace scene {

void draw_catch_title(cv::Mat& frame, const std::vector<std::string>& lines, cv::Point shift) {
  draw_catch_title(frame, lines, shift, TitleLook{});
}

void draw_catch_title(cv::Mat& frame, const std::vector<std::string>& lines, cv::Point shift, const TitleLook& look) {
  const auto sized = [&](int height) { return std::max(6, static_cast<int>(height * look.size + 0.5)); };
  const TextStyle name_style{look.name_font, sized(54), look.name_colour, look.outline, look.outline_colour};
  const TextStyle weight_style{look.weight_font, sized(44), look.weight_colour, look.outline, look.outline_colour};
  const int centre_x = kCatchTitleArea.x + kCatchTitleArea.width / 2;
  int top = kCatchTitleArea.y + 40;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TextStyle& style = i == 0 ? name_style : weight_style;
    const cv::Size box = text_box(lines[i], style);
    draw_text(frame, lines[i], cv::Point(centre_x - box.width / 2, top) + shift, style);
    top += box.height + sized(26);
  }
}

}  // namespace scene
