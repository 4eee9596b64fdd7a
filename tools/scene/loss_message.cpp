// A line of the game's message area: warm light letters with a thin dark rim straight over the water,
// as the game writes that a fish got away or the line broke.
#include "scene/scene.h"
#include "scene/text_element.h"

namespace scene {

namespace {
const TextStyle kStyle{TextFont::sans_bold, 28, {150, 205, 245}, 1, {20, 20, 25}};
}

void draw_loss_message(cv::Mat& frame, const std::string& text, cv::Point top_left) {
  draw_text(frame, text, top_left, kStyle);
}

cv::Size loss_message_box(const std::string& text) { return text_box(text, kStyle); }

}  // namespace scene
