#include "tasks/inventory_vision.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "core/errors.h"
#include "platform/paths.h"
#include "scene/scene.h"
#include "support/fake_text_recognizer.h"
#include "support/test_env.h"
#include "vision/assets.h"
#include "vision/reference_grab.h"

namespace {

using tasks::bag_transfer::BACKPACK;
using tasks::bag_transfer::CellAddress;
using tasks::bag_transfer::InventoryVision;
using tasks::bag_transfer::POCKETS;
using tasks::bag_transfer::WeightReading;

std::unique_ptr<platform::TextRecognizer> reads(std::string text) {
  return std::make_unique<test_support::FakeTextRecognizer>(test_support::text_lines({text}));
}

InventoryVision vision_reading(const std::string& text) {
  return InventoryVision([text] { return reads(text); });
}

// The client as painted at `scene.window`, brought back to the reference frame.
cv::Mat reference_of(const scene::Scene& s) {
  cv::Mat frame;
  vision::scale_to_reference(scene::paint(s), frame);
  return frame;
}

scene::InventoryItem fish(int column, int row, int kind, cv::Point shift = {0, 0}) {
  return {scene::InventoryPlace::pockets, column, row, kind, shift};
}

TEST(InventoryGeometry, CellCentresAndTheFirstPocketCellsBounds) {
  struct Case {
    tasks::bag_transfer::Grid grid;
    int column, row;
    cv::Point centre;
  };
  for (const Case& c :
       {Case{POCKETS, 0, 0, {1219, 151}}, Case{POCKETS, 9, 11, {1651, 679}}, Case{BACKPACK, 0, 0, {261, 581}},
        Case{BACKPACK, 9, 5, {693, 821}}, Case{POCKETS, 5, 6, {1459, 439}}})
    EXPECT_EQ(tasks::bag_transfer::cell_centre(c.grid, c.column, c.row), c.centre);

  const cv::Mat frame(1080, 1920, CV_8UC3, cv::Scalar::all(0));
  for (const int half : {23, 20}) {
    const cv::Mat part = tasks::bag_transfer::cell(frame, POCKETS, 0, 0, half);
    cv::Size whole;
    cv::Point offset;
    part.locateROI(whole, offset);
    EXPECT_EQ(part.data, frame.ptr(151 - half, 1219 - half)) << "a view, not a copy";
    EXPECT_EQ(offset, cv::Point(1219 - half, 151 - half));
    EXPECT_EQ(part.size(), cv::Size(2 * half, 2 * half));
  }
  for (const cv::Mat& wrong : {cv::Mat(720, 1280, CV_8UC3), cv::Mat(1080, 1920, CV_8UC4)}) {
    try {
      tasks::bag_transfer::cell(wrong, POCKETS, 0, 0);
      ADD_FAILURE() << "a frame that is not the reference frame was taken";
    } catch (const core::CodedError& e) {
      EXPECT_EQ(e.code(), "inventory_frame");
    }
  }
}

TEST(ParseWeight, ReadoutsAndTheSlashReadAsOne) {
  struct Case {
    const char* text;
    std::optional<WeightReading> reading;
  };
  const Case cases[] = {
      {"12.5/40", WeightReading{12.5, 40.0}},
      {"12,5 / 40,0", WeightReading{12.5, 40.0}},
      {"12.5 140", WeightReading{12.5, 40.0}},  // the slash recognised as a 1
      {"9.7 110", WeightReading{9.7, 10.0}},
      {"12.5/140", WeightReading{12.5, 140.0}},  // a real slash: nothing is taken off
      {"50 140", WeightReading{50.0, 140.0}},    // 40 would be below the used weight
      {"1.5/2/3", WeightReading{2.0, 3.0}},
      {"0/0", WeightReading{0.0, 0.0}},
      {"\xd9\xa1\xd9\xa2/\xd9\xa4\xd9\xa0", WeightReading{12.0, 40.0}},  // Arabic-Indic digits
      {"10/250", std::nullopt},
      {"5 1", std::nullopt},
      {"41/40", std::nullopt},
      {"12.5", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(tasks::bag_transfer::parse_weight(c.text), c.reading) << c.text;
}

TEST(InventoryVision, EmptyCellsAllowThirtyTwoPixelsStandingOut) {
  struct Case {
    int pixels;
    int difference;
    bool empty;
  };
  for (const Case& c : {Case{32, 46, true}, Case{33, 46, false}, Case{400, 45, true}, Case{33, -46, false}}) {
    cv::Mat part(40, 40, CV_8UC3, cv::Scalar(100, 100, 100));
    for (int i = 0; i < c.pixels; ++i)
      part.at<cv::Vec3b>(i / 40, i % 40)[1] = cv::saturate_cast<uchar>(100 + c.difference);
    EXPECT_EQ(InventoryVision::is_empty(part), c.empty) << c.pixels << " pixels off by " << c.difference;
  }
  // Half the pixels one colour, half another: the median lies between them.
  cv::Mat split(40, 40, CV_8UC3, cv::Scalar(100, 100, 100));
  split.rowRange(0, 20).setTo(cv::Scalar(100, 191, 100));
  EXPECT_FALSE(InventoryVision::is_empty(split));
  split.rowRange(0, 20).setTo(cv::Scalar(100, 190, 100));  // 45 on either side of 145
  EXPECT_TRUE(InventoryVision::is_empty(split));
}

TEST(InventoryVision, AScoreOfExactly1500IsNoFish) {
  EXPECT_TRUE(tasks::bag_transfer::shows_fish(1499.999));
  EXPECT_FALSE(tasks::bag_transfer::shows_fish(1500.0));
}

TEST(InventoryVision, FishAndFreeCellsOnVariedPaintedInventories) {
  InventoryVision vision = vision_reading("");
  scene::Scene s;
  s.inventory.emplace();
  s.inventory->items = {fish(3, 0, 0, {3, -2}),
                        fish(0, 1, 1, {-3, 3}),
                        fish(9, 4, 2),
                        fish(4, 11, 3, {2, 2}),
                        fish(7, 7, 4, {-2, -3}),
                        {scene::InventoryPlace::pockets, 1, 0, -1, {}},
                        {scene::InventoryPlace::pockets, 5, 5, -1, {2, 1}},
                        {scene::InventoryPlace::backpack, 0, 0, -1, {}},
                        {scene::InventoryPlace::backpack, 2, 0, 1, {}}};
  const std::vector<CellAddress> fish_cells{{3, 0}, {0, 1}, {9, 4}, {7, 7}, {4, 11}};
  std::vector<CellAddress> free_cells;
  for (int row = 0; row < 6; ++row)
    for (int column = 0; column < 10; ++column)
      if (!(row == 0 && (column == 0 || column == 2))) free_cells.push_back({column, row});

  struct Look {
    double brightness, noise;
    cv::Size window;
  };
  for (const Look& look : {Look{1.0, 0.0, {1920, 1080}}, Look{0.9, 4.0, {1920, 1080}}, Look{1.1, 4.0, {1920, 1080}},
                           Look{1.0, 3.0, {1280, 720}}, Look{1.1, 3.0, {2560, 1440}}, Look{0.9, 0.0, {1280, 720}}}) {
    s.brightness = look.brightness;
    s.noise_sigma = look.noise;
    s.window = look.window;
    const cv::Mat frame = reference_of(s);
    EXPECT_EQ(vision.fish_cells(frame), fish_cells) << look.brightness << " " << look.window;
    EXPECT_EQ(vision.free_cells(frame), free_cells) << look.brightness << " " << look.window;
    if (look.window.width == 1920) continue;
    // The fast test decides every cell as the direct masked matching does.
    for (int row = 0; row < POCKETS.rows; ++row)
      for (int column = 0; column < POCKETS.columns; ++column) {
        const cv::Mat part = tasks::bag_transfer::cell(frame, POCKETS, column, row);
        ASSERT_EQ(vision.is_fish(part), tasks::bag_transfer::shows_fish(vision.best_score(part)))
            << column << "," << row;
      }
  }
}

TEST(InventoryVision, AnEmptyInventoryHasNoFishAndSixtyFreeCells) {
  InventoryVision vision = vision_reading("");
  scene::Scene s;
  s.inventory.emplace();
  const cv::Mat frame = reference_of(s);
  EXPECT_TRUE(vision.fish_cells(frame).empty());
  const std::vector<CellAddress> free = vision.free_cells(frame);
  ASSERT_EQ(free.size(), 60u);
  EXPECT_EQ(free.front(), (CellAddress{0, 0}));
  EXPECT_EQ(free[10], (CellAddress{0, 1}));
  EXPECT_EQ(free.back(), (CellAddress{9, 5}));
}

TEST(InventoryVision, WeightReadsTheRectangleAndFailuresGiveAbsent) {
  const cv::Mat frame = reference_of([] {
    scene::Scene s;
    s.inventory.emplace();
    return s;
  }());
  auto seen = std::make_shared<std::vector<cv::Size>>();
  InventoryVision reading([seen] {
    return std::make_unique<test_support::FakeTextRecognizer>(test_support::text_lines({"12,5/40"}), seen);
  });
  EXPECT_EQ(reading.weight(frame, tasks::bag_transfer::POCKETS_WEIGHT), (WeightReading{12.5, 40.0}));
  EXPECT_EQ(reading.weight(frame, tasks::bag_transfer::BACKPACK_WEIGHT), (WeightReading{12.5, 40.0}));
  ASSERT_EQ(seen->size(), 2u);
  EXPECT_EQ(seen->at(0), cv::Size(420, 84)) << "the 140x28 readout enlarged three times";
  EXPECT_EQ(seen->at(1), cv::Size(585, 84));

  InventoryVision failing([] {
    return std::make_unique<test_support::FakeTextRecognizer>(std::vector<platform::TextLine>{}, nullptr, true);
  });
  EXPECT_EQ(failing.weight(frame, tasks::bag_transfer::POCKETS_WEIGHT), std::nullopt);
  InventoryVision implausible = vision_reading("10/250");
  EXPECT_EQ(implausible.weight(frame, tasks::bag_transfer::POCKETS_WEIGHT), std::nullopt);
}

class InventoryTemplates : public ::testing::Test {
 protected:
  InventoryTemplates() {
    std::filesystem::create_directories(root_.path() / "assets");
    for (const auto key : tasks::bag_transfer::FISH_TEMPLATES)
      for (const std::string suffix : {".png", "_mask.png"}) {
        const std::string name = "bag_fish_" + std::string(key) + suffix;
        std::filesystem::copy_file(vision::asset_path(name), root_.path() / "assets" / name);
      }
    platform::set_program_root_override(root_.path());
  }
  ~InventoryTemplates() override { platform::set_program_root_override({}); }

  std::filesystem::path asset(const std::string& name) const { return root_.path() / "assets" / name; }

  test_support::TempFolder root_;
};

TEST_F(InventoryTemplates, AnUndecodableFileNamesItsKeyAndAMissingOneItsPath) {
  std::ofstream(asset("bag_fish_roach_mask.png"), std::ios::trunc) << "not a picture";
  std::ofstream(asset("bag_fish_gudgeon.png"), std::ios::trunc) << "not a picture";
  try {
    vision_reading("");
    ADD_FAILURE() << "an undecodable mask was taken";
  } catch (const core::CodedError& e) {
    EXPECT_STREQ(e.what(), "bag_fish_roach template missing");
  }
  std::filesystem::remove(asset("bag_fish_rudd_mask.png"));
  try {
    vision_reading("");
    ADD_FAILURE() << "a missing mask was taken";
  } catch (const std::system_error& e) {
    EXPECT_NE(std::string(e.what()).find("bag_fish_rudd_mask.png"), std::string::npos) << e.what();
  }
}

}  // namespace
