// The readouts as the platform's text recognition reads them off painted inventories.
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "core/json.h"
#include "core/pyjson.h"
#include "probe/probe.h"
#include "support/test_env.h"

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

// qf-probe inventory on a saved 1280x720 client: fish cells, free cells and both readings.
TEST(InventoryWeightOcr, ProbePrintsWhatTheInventoryShows) {
  test_support::TempFolder folder("qf-probe-inventory");
  const std::string file = (folder.path() / "inventory.png").string();
  scene::Scene s;
  s.inventory.emplace();
  s.inventory->items = {{scene::InventoryPlace::pockets, 2, 1, 3, {1, 1}}};
  for (int row = 0; row < 6; ++row)
    for (int column = 0; column < 10; ++column)
      if (row != 5 || column != 9) s.inventory->items.push_back({scene::InventoryPlace::backpack, column, row, -1, {}});
  s.window = {1280, 720};
  ASSERT_TRUE(cv::imwrite(file, scene::paint(s)));
  ::testing::internal::CaptureStdout();
  const int status = probe::inventory_command({file});
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  const core::Json row = core::loads(out);
  EXPECT_EQ(core::dumps(row["inventory"]),
            R"({"fish": [[2, 1]], "free": [[9, 5]], "pockets": [12.5, 40.0], "backpack": [3.2, 25.0]})");
}

}  // namespace
