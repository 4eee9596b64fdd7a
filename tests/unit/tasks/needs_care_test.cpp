// Food and water care: the red-chip rule, and the chore's timing over scripted steps against
// painted chips, a fake screen and the input object on fake services.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "chore_rig.h"
#include "core/json.h"
#include "core/pyjson.h"
#include "scene/scene.h"
#include "tasks/needs_care.h"

namespace {

using tasks_test::ChoreRig;
using tasks_test::kReferenceBox;
using ::testing::ElementsAre;

constexpr unsigned kScanOne = 0x02;
constexpr unsigned kScanTwo = 0x03;

// A fully saturated, fully bright colour whose 8-bit hue is exactly `hue` (reds and their
// neighbours: red at full, one other channel at any level).
cv::Vec3b colour_with_hue(int hue) {
  for (const bool green_side : {true, false})
    for (int level = 0; level < 256; ++level) {
      const auto v = static_cast<uchar>(level);
      const cv::Vec3b bgr = green_side ? cv::Vec3b(0, v, 255) : cv::Vec3b(v, 0, 255);
      cv::Mat one(1, 1, CV_8UC3, cv::Scalar(bgr[0], bgr[1], bgr[2])), hsv;
      cv::cvtColor(one, hsv, cv::COLOR_BGR2HSV);
      if (hsv.at<cv::Vec3b>(0, 0)[0] == hue) return bgr;
    }
  ADD_FAILURE() << "no colour of hue " << hue;
  return {};
}

// A 60x28 grey chip whose first pixels carry the given colours, `count` of each.
cv::Mat chip(std::initializer_list<std::pair<int, cv::Vec3b>> runs) {
  cv::Mat c(28, 60, CV_8UC3, cv::Scalar::all(128));
  int at = 0;
  for (const auto& [count, colour] : runs)
    for (int i = 0; i < count; ++i, ++at) c.at<cv::Vec3b>(at / 60, at % 60) = colour;
  return c;
}

TEST(NeedsChip, RedRuleAtItsEdges) {
  const cv::Vec3b red = colour_with_hue(0), green(0, 255, 0);
  const struct {
    const char* name;
    cv::Mat chip;
    bool red;
  } cases[] = {
      {"59 vivid red pixels are too few", chip({{59, red}}), false},
      {"60 vivid red pixels", chip({{60, red}}), true},
      {"exactly 0.7 of the vivid pixels red", chip({{70, red}, {30, green}}), true},
      {"just below 0.7", chip({{69, red}, {31, green}}), false},
      {"hue 8 counts", chip({{100, colour_with_hue(8)}}), true},
      {"hue 9 does not", chip({{100, colour_with_hue(9)}}), false},
      {"hue 170 counts", chip({{100, colour_with_hue(170)}}), true},
      {"hue 169 does not", chip({{100, colour_with_hue(169)}}), false},
      {"dim red is not vivid", chip({{200, cv::Vec3b(0, 0, 120)}}), false},
      {"pale red is not vivid", chip({{200, cv::Vec3b(150, 150, 255)}}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(tasks::chip_is_red(c.chip), c.red) << c.name;
}

class NeedsCareTest : public ::testing::Test {
 protected:
  void show(scene::ChipLook food, scene::ChipLook water) {
    scene::Scene s;
    s.food_chip = food;
    s.water_chip = water;
    s.noise_sigma = 3.0;
    rig.screen.set_screen(scene::paint(s));
  }
  // One engine step; the taps' key-ups follow at once.
  bool step(double now, std::string_view phase = "cast") {
    const bool pressed = care.tick(rig.screen, kReferenceBox, rig.input, now, phase);
    rig.release_taps();
    return pressed;
  }
  std::vector<std::string> event_texts() const {
    std::vector<std::string> out;
    for (const auto& e : rig.channel.events()) out.push_back(core::dumps(e));
    return out;
  }

  ChoreRig rig;
  tasks::NeedsCare care{core::Json{{"enabled", true}}, &rig.channel, rig.log};
};

TEST_F(NeedsCareTest, TwoRedSamplesPressFoodAtOnceAndWaterTenSecondsLater) {
  show(scene::ChipLook::low, scene::ChipLook::low);
  EXPECT_FALSE(step(0.0));
  EXPECT_EQ(rig.key_downs(kScanOne), 0);
  EXPECT_TRUE(step(5.0));  // the first press of a run waits for nothing
  EXPECT_EQ(rig.key_downs(kScanOne), 1);
  EXPECT_FALSE(step(14.9));
  EXPECT_TRUE(step(15.0));
  EXPECT_EQ(rig.key_downs(kScanTwo), 1);
  EXPECT_THAT(event_texts(), ElementsAre(R"({"event": "needs", "event_name": "used", "need": "food", "slot": 1})",
                                         R"({"event": "needs", "event_name": "used", "need": "water", "slot": 2})"));
  EXPECT_THAT(rig.sink->messages(),
              ElementsAre("NEEDS used {'need': 'food', 'slot': 1}", "NEEDS used {'need': 'water', 'slot': 2}"));
}

TEST_F(NeedsCareTest, PhasesDecideSamplingAndPressing) {
  const struct {
    std::string_view phase;
    bool samples;
    bool presses;
  } cases[] = {{"hook", true, false},
               {"reel", false, false},
               {"cast_power", false, false},
               {"cast", true, true},
               {"unknown", true, true}};
  for (const auto& c : cases) {
    ChoreRig r;
    scene::Scene s;
    s.food_chip = scene::ChipLook::low;
    r.screen.set_screen(scene::paint(s));
    tasks::NeedsCare chore(core::Json{{"enabled", true}}, &r.channel, r.log);
    const bool first = chore.tick(r.screen, kReferenceBox, r.input, 0.0, c.phase);
    const bool second = chore.tick(r.screen, kReferenceBox, r.input, 5.0, c.phase);
    EXPECT_FALSE(first) << c.phase;
    EXPECT_EQ(second, c.presses) << c.phase;
    EXPECT_EQ(r.screen.grabs() > 0, c.samples) << c.phase;
    EXPECT_EQ(r.key_downs(kScanOne), c.presses ? 1 : 0) << c.phase;
  }
}

TEST_F(NeedsCareTest, ANotRedSampleStartsTheCountsAfresh) {
  show(scene::ChipLook::low, scene::ChipLook::hidden);
  EXPECT_FALSE(step(0.0));
  show(scene::ChipLook::normal, scene::ChipLook::hidden);
  EXPECT_FALSE(step(5.0));
  show(scene::ChipLook::low, scene::ChipLook::hidden);
  EXPECT_FALSE(step(10.0));  // the red count started again
  EXPECT_TRUE(step(15.0));
  // After one press, a not-red look resets the press count too: two more presses follow before
  // the slot counts as empty.
  show(scene::ChipLook::normal, scene::ChipLook::hidden);
  EXPECT_FALSE(step(60.0));
  show(scene::ChipLook::low, scene::ChipLook::hidden);
  EXPECT_FALSE(step(65.0));
  EXPECT_TRUE(step(70.0));
  EXPECT_FALSE(step(115.0));
  EXPECT_TRUE(step(120.0));
  EXPECT_EQ(rig.key_downs(kScanOne), 3);
}

TEST_F(NeedsCareTest, AThirdConfirmationReportsTheSlotEmptyAndRestsFiveMinutes) {
  show(scene::ChipLook::low, scene::ChipLook::hidden);
  EXPECT_FALSE(step(0.0));
  EXPECT_TRUE(step(5.0));
  EXPECT_FALSE(step(45.0));  // settling: the chip is not looked at
  EXPECT_FALSE(step(50.0));
  EXPECT_TRUE(step(55.0));
  EXPECT_FALSE(step(100.0));
  rig.channel.clear();
  EXPECT_FALSE(step(105.0));
  EXPECT_EQ(rig.key_downs(kScanOne), 2);
  EXPECT_THAT(event_texts(), ElementsAre(R"({"event": "needs", "event_name": "slot_empty", "need": "food", "slot": 1})",
                                         R"({"event": "needs_missing", "need": "food"})"));
  EXPECT_EQ(rig.sink->messages().back(), "NEEDS slot_empty {'need': 'food', 'slot': 1}");

  const auto food_grabs = [this] {
    int n = 0;
    for (const auto& region : rig.screen.regions()) n += region.left == 342;
    return n;
  };
  const int grabs = food_grabs();
  for (double t = 110.0; t < 405.0; t += 5.0) EXPECT_FALSE(step(t));
  EXPECT_EQ(food_grabs(), grabs) << "the missing need's chip is left alone for 300 s";
  EXPECT_FALSE(step(405.0));
  EXPECT_TRUE(step(410.0));  // a fresh episode: pressed again
  EXPECT_EQ(rig.key_downs(kScanOne), 3);
}

TEST_F(NeedsCareTest, ARefusedTapIsRetriedWithoutANewWait) {
  show(scene::ChipLook::low, scene::ChipLook::hidden);
  EXPECT_FALSE(step(0.0));
  rig.desktop.set_foreground(tasks_test::kOther);
  EXPECT_FALSE(step(5.0));
  EXPECT_EQ(rig.key_downs(kScanOne), 0);
  rig.desktop.set_foreground(tasks_test::kGame);
  EXPECT_TRUE(step(5.1));
  EXPECT_EQ(rig.key_downs(kScanOne), 1);
  EXPECT_EQ(rig.channel.events().size(), 1u);
}

TEST_F(NeedsCareTest, OnlyExactlyTrueSwitchesItOn) {
  show(scene::ChipLook::low, scene::ChipLook::low);
  for (const core::Json& settings :
       {core::Json{{"enabled", 1}}, core::Json{{"enabled", "true"}}, core::Json::array({true}), core::Json()}) {
    tasks::NeedsCare off(settings, &rig.channel, rig.log);
    for (double t = 0.0; t <= 20.0; t += 5.0) EXPECT_FALSE(off.tick(rig.screen, kReferenceBox, rig.input, t, "cast"));
  }
  EXPECT_EQ(rig.screen.grabs(), 0);
}

TEST(NeedsChipGrab, ScalesTheChipIntoTheWindowAndBack) {
  ChoreRig rig;
  scene::Scene s;
  s.food_chip = scene::ChipLook::low;
  s.water_chip = scene::ChipLook::normal;
  s.window = {2560, 1440};
  cv::Mat screen(1600, 2800, CV_8UC3, cv::Scalar::all(0));
  scene::paint(s).copyTo(screen(cv::Rect(100, 60, 2560, 1440)));
  rig.screen.set_screen(screen);
  const platform::Box box{100, 60, 2560, 1440};
  const cv::Mat food = tasks::NeedsCare::grab(rig.screen, box, tasks::kNeedSlots[0].chip);
  const cv::Mat water = tasks::NeedsCare::grab(rig.screen, box, tasks::kNeedSlots[1].chip);
  EXPECT_EQ(food.size(), cv::Size(60, 28));
  EXPECT_EQ(water.size(), cv::Size(62, 28));
  EXPECT_TRUE(tasks::chip_is_red(food));
  EXPECT_FALSE(tasks::chip_is_red(water));
  // 342 * 4/3 = 456, 1020 * 4/3 = 1360, 60 * 4/3 = 80, 28 * 4/3 = 37.33 -> 37.
  EXPECT_EQ(rig.screen.regions().front(), (platform::Box{556, 1420, 80, 37}));
}

}  // namespace
