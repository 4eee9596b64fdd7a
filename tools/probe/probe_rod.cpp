// qf-probe rod <png...>: the equipment menu vision on each frame (any client size, scaled to the
// reference frame): the two anchor scores, the repair warning, the slots, the empty-slot icons,
// and the item rows and bait names under each slot found.
#include "core/json.h"
#include "probe/probe.h"
#include "vision/rod/rod_vision.h"

namespace probe {

int rod_command(const std::vector<std::string>& args) {
  const vision::RodVision rod;
  return for_each_frame(args, "rod", [&](const cv::Mat& picture) {
    const cv::Mat frame = reference_frame(picture);
    const vision::RepairWarning warning = rod.repair_warning(frame);
    core::Json slots = core::Json::object(), lists = core::Json::object();
    for (const auto& [part, r] : rod.slots(frame)) {
      const std::string name(tasks::part_name(part));
      slots[name] = {r.x, r.y, r.width, r.height};
      core::Json rows = core::Json::array();
      for (const cv::Point2d& p : rod.options(frame, r)) {
        const std::optional<std::string> bait = rod.bait_name(frame, p);
        rows.push_back({{"point", {p.x, p.y}}, {"bait", bait ? core::Json(*bait) : core::Json()}});
      }
      lists[name] = std::move(rows);
    }
    core::Json missing = core::Json::array();
    for (tasks::Part part : rod.missing_icons(frame)) missing.push_back(std::string(tasks::part_name(part)));
    return core::Json{{"ready", rod.anchor(frame, "ready")},
                      {"missing", rod.anchor(frame, "missing")},
                      {"repair_warning",
                       {{"confirmed", warning.confirmed},
                        {"legacy_score", warning.legacy_score},
                        {"header_score", warning.header_score}}},
                      {"slots", std::move(slots)},
                      {"missing_icons", std::move(missing)},
                      {"options", std::move(lists)}};
  });
}

}  // namespace probe
