// qf-probe loss <png...>: the lower-left message area of each frame (any client size, scaled to
// the reference frame) read as the fish-loss watcher reads it: the recognised text, its fold and
// the loss term found, or null.
#include "core/json.h"
#include "probe/probe.h"
#include "tasks/fishing_alerts.h"
#include "vision/screen_text.h"

namespace probe {

int loss_command(const std::vector<std::string>& args) {
  vision::ScreenText ocr;
  const platform::Box area = tasks::loss_sample_region({0, 0, 1920, 1080});
  return for_each_frame(args, "loss", [&](const cv::Mat& picture) {
    const cv::Mat frame = reference_frame(picture);
    const tasks::LossReading reading =
        tasks::read_loss_sample(ocr, frame(cv::Rect(area.left, area.top, area.width, area.height)));
    return core::Json{{"text", reading.text},
                      {"folded", reading.folded},
                      {"term", reading.term ? core::Json(std::string(*reading.term)) : core::Json()}};
  });
}

}  // namespace probe
