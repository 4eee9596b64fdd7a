// qf-probe inventory <png...>: the inventory screen of each frame (any client size, scaled to the
// reference frame) as the bag transfer reads it: the pocket cells with a fish, the free backpack
// cells and both weight readings ([used, limit] or null).
#include "core/json.h"
#include "probe/probe.h"
#include "tasks/inventory_vision.h"

namespace probe {
namespace {

core::Json cells_json(const std::vector<tasks::bag_transfer::CellAddress>& cells) {
  core::Json list = core::Json::array();
  for (const auto& c : cells) list.push_back(core::Json::array({c.column, c.row}));
  return list;
}

core::Json reading_json(const std::optional<tasks::bag_transfer::WeightReading>& reading) {
  if (!reading) return nullptr;
  return core::Json::array({reading->used, reading->limit});
}

}  // namespace

int inventory_command(const std::vector<std::string>& args) {
  tasks::bag_transfer::InventoryVision vision;
  return for_each_frame(args, "inventory", [&](const cv::Mat& picture) {
    const cv::Mat frame = reference_frame(picture);
    return core::Json{{"fish", cells_json(vision.fish_cells(frame))},
                      {"free", cells_json(vision.free_cells(frame))},
                      {"pockets", reading_json(vision.weight(frame, tasks::bag_transfer::POCKETS_WEIGHT))},
                      {"backpack", reading_json(vision.weight(frame, tasks::bag_transfer::BACKPACK_WEIGHT))}};
  });
}

}  // namespace probe
