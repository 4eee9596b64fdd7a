// The catch title: the name line large, the weight line below it, both centred.
#include "scene/scene.h"
#include "scene/text_element.h"

namespace scene {

void draw_catch_title(cv::Mat& frame, const std::vector<std::string>& lines, cv::Point shift) {
  const TextStyle name_style{TextFont::sans_bold, 54, {225, 240, 245}, 2, {25, 20, 15}};
  const TextStyle weight_style{TextFont::sans_bold, 44, {200, 225, 235}, 2, {25, 20, 15}};
  const int centre_x = kCatchTitleArea.x + kCatchTitleArea.width / 2;
  int top = kCatchTitleArea.y + 40;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TextStyle& style = i == 0 ? name_style : weight_style;
    const cv::Size box = text_box(lines[i], style);
    draw_text(frame, lines[i], cv::Point(centre_x - box.width / 2, top) + shift, style);
    top += box.height + 26;
  }
}

}  // namespace scene
