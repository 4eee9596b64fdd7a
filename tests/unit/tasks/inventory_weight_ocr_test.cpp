// The readouts as the platform's text recognition reads them off painted inventories.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "scene/scene.h"
#include "tasks/inventory_vision.h"
#include "vision/reference_grab.h"

namespace {

using tasks::bag_transfer::WeightReading;

TEST(InventoryWeightOcr, BothReadoutsIncludingASlashReadAsOne) {
  struct Case {
    std::string pockets, backpack;
    std::optional<WeightReading> pockets_reading, backpack_reading;
    cv::Size window;
  };
  const Case cases[] = {
      {"12.5/40", "3.2/25", WeightReading{12.5, 40.0}, WeightReading{3.2, 25.0}, {1920, 1080}},
      {"39.7/40", "12.5 140", WeightReading{39.7, 40.0}, WeightReading{12.5, 40.0}, {1920, 1080}},
      {"8.25/40", "120.5/150", WeightReading{8.25, 40.0}, WeightReading{120.5, 150.0}, {2560, 1440}},
  };
  tasks::bag_transfer::InventoryVision vision;
  for (const Case& c : cases) {
    scene::Scene s;
    s.inventory.emplace();
    s.inventory->pockets_readout = c.pockets;
    s.inventory->backpack_readout = c.backpack;
    s.window = c.window;
    cv::Mat frame;
    vision::scale_to_reference(scene::paint(s), frame);
    EXPECT_EQ(vision.weight(frame, tasks::bag_transfer::POCKETS_WEIGHT), c.pockets_reading) << c.pockets;
    EXPECT_EQ(vision.weight(frame, tasks::bag_transfer::BACKPACK_WEIGHT), c.backpack_reading) << c.backpack;
  }
}

}  // namespace
