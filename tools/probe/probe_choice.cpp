// qf-probe choice <png...>: the keep-or-release dialog detector on the 600 x 130 button strip,
// or on the strip of a whole frame.
#include "core/json.h"
#include "probe/probe.h"
#include "vision/fish_choice_vision.h"

namespace probe {

int choice_command(const std::vector<std::string>& args) {
  const vision::FishChoiceVision detector;
  return for_each_frame(args, "choice", [&](const cv::Mat& picture) -> core::Json {
    const int* r = vision::FishChoiceVision::REGION;
    const cv::Mat region = picture.cols == r[2] - r[0] && picture.rows == r[3] - r[1]
                               ? picture
                               : reference_frame(picture)(cv::Rect(r[0], r[1], r[2] - r[0], r[3] - r[1]));
    const auto found = detector.find(region);
    return found ? found->to_json() : core::Json(nullptr);
  });
}

}  // namespace probe
