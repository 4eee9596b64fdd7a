// qf-probe scene <reference.png> <png...>: the scene guard's difference of each frame against the
// reference frame, both taken as the scene watcher takes a client (area-scaled to 1920 x 1080),
// rounded to one decimal as a reported change carries it.
#include <stdexcept>

#include "core/json.h"
#include "probe/probe.h"
#include "vision/assets.h"
#include "vision/reference_grab.h"
#include "vision/scene_guard.h"
#include "vision/scene_watcher.h"

namespace probe {

int scene_command(const std::vector<std::string>& args) {
  if (args.size() < 2) throw std::invalid_argument("scene takes <reference.png> <png...>");
  cv::Mat frame;
  vision::scale_to_reference(vision::read_colour_asset(args[0]), frame);
  const cv::Mat reference = vision::thumbnail(frame);
  return for_each_frame({args.begin() + 1, args.end()}, "difference", [&](const cv::Mat& picture) {
    vision::scale_to_reference(picture, frame);
    return core::Json(vision::reported_score(vision::difference(vision::thumbnail(frame), reference)));
  });
}

}  // namespace probe
