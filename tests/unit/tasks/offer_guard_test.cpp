// Offer declining: key caps on small synthetic masks, the pairing rules, the letter score, the
// detector on painted prompts, and the guard's poll timing against a fake screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "chore_rig.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/pyjson.h"
#include "scene/scene.h"
#include "support/test_env.h"
#include "tasks/offer_guard.h"

namespace {

using tasks_test::ChoreRig;

constexpr unsigned kScanN = 0x31;

// A dark picture with one blob of `grey` over `box`, less the pixels of `hole`.
cv::Mat blob(cv::Rect box, cv::Rect hole = {}, int grey = 255) {
  cv::Mat gray(120, 120, CV_8UC1, cv::Scalar(0));
  gray(box).setTo(grey);
  if (!hole.empty()) gray(hole).setTo(0);
  return gray;
}

TEST(OfferKeyCaps, SizeShapeFillAndBrightness) {
  const struct {
    const char* name;
    cv::Mat gray;
    bool cap;
  } cases[] = {
      {"22 square", blob({10, 10, 22, 22}), true},
      {"36 square", blob({10, 10, 36, 36}), true},
      {"21 wide", blob({10, 10, 21, 24}), false},
      {"21 high", blob({10, 10, 24, 21}), false},
      {"37 wide", blob({10, 10, 37, 34}), false},
      {"37 high", blob({10, 10, 34, 37}), false},
      {"30x25 differs by 5", blob({10, 10, 30, 25}), true},
      {"30x24 differs by 6", blob({10, 10, 30, 24}), false},
      {"exactly 70 % filled", blob({10, 10, 30, 30}, {16, 16, 18, 15}), true},
      {"one pixel under 70 %",
       [] {
         cv::Mat g = blob({10, 10, 30, 30}, {16, 16, 18, 15});
         g.at<uchar>(31, 16) = 0;
         return g;
       }(),
       false},
      {"grey 200 is background", blob({10, 10, 30, 30}, {}, 200), false},
      {"grey 201 is a cap", blob({10, 10, 30, 30}, {}, 201), true},
  };
  for (const auto& c : cases) EXPECT_EQ(tasks::key_caps(c.gray).size(), c.cap ? 1u : 0u) << c.name;
}

TEST(OfferKeyCaps, CentresAreCentroidsInLabelOrderPlusOffsets) {
  cv::Mat gray(120, 200, CV_8UC1, cv::Scalar(0));
  gray(cv::Rect(150, 10, 30, 30)).setTo(255);  // met first by the row scan
  gray(cv::Rect(20, 60, 25, 24)).setTo(255);
  gray.at<uchar>(83, 44) = 0;  // a corner missing moves the centroid off the half pixel
  const auto caps = tasks::key_caps(gray, 300.0, 560.0);
  ASSERT_EQ(caps.size(), 2u);
  EXPECT_EQ(caps[0], cv::Point2d(300 + 164.5, 560 + 24.5));
  const double n = 25 * 24 - 1;
  EXPECT_DOUBLE_EQ(caps[1].x, 300 + (32.0 * 600 - 44) / n);
  EXPECT_DOUBLE_EQ(caps[1].y, 560 + (71.5 * 600 - 83) / n);
}

TEST(OfferPairing, DistancesAtTheirEdges) {
  const cv::Point2d left(100.0, 200.0);
  const struct {
    double dx, dy;
    bool pair;
  } cases[] = {{360.0, 0.0, true},  {620.0, 0.0, true},  {359.9, 0.0, false},  {620.1, 0.0, false},  {400.0, 4.0, true},
               {400.0, -4.0, true}, {400.0, 4.1, false}, {400.0, -4.1, false}, {-400.0, 0.0, false}, {0.0, 0.0, false}};
  for (const auto& c : cases)
    EXPECT_EQ(tasks::caps_pair(left, {left.x + c.dx, left.y + c.dy}), c.pair) << c.dx << " " << c.dy;
}

// A 32x32 pattern: +1 on the left half, -1 on the right (u), or +1 on the top half (v).
cv::Mat pattern(double base, double u, double v) {
  cv::Mat m(32, 32, CV_8UC1);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      m.at<uchar>(y, x) = cv::saturate_cast<uchar>(base + (x < 16 ? u : -u) + (y < 16 ? v : -v));
  return m;
}

TEST(OfferLetter, ScoreWindowAndTemplateRules) {
  // Window = 6u + 8v around 220, template = u: the correlation is 6 / sqrt(36 + 64) = 0.6.
  cv::Mat gray(100, 100, CV_8UC1, cv::Scalar(0));
  pattern(220, 6, 8).copyTo(gray(cv::Rect(40, 30, 32, 32)));
  const cv::Point2d centre(40 + 15.5, 30 + 15.5);  // rounds (halves to even) to 56, 46
  const cv::Mat templ = pattern(100, 10, 0);
  EXPECT_NEAR(tasks::OfferDetector::letter(gray, centre, templ), 0.6, 1e-6);
  EXPECT_NEAR(tasks::OfferDetector::letter(gray, centre, pattern(220, 6, 8)), 1.0, 1e-6);
  cv::Mat wide;
  cv::resize(templ, wide, {33, 32});
  EXPECT_EQ(tasks::OfferDetector::letter(gray, centre, wide), 0.0);

  // The 32x32 window around the rounded centre must lie wholly inside a 100x100 picture: centres
  // 16..84 in each direction.
  cv::Mat noise(100, 100, CV_8UC1);
  cv::randu(noise, 0, 256);
  const struct {
    cv::Point2d centre;
    bool inside;
  } edges[] = {{{15.5, 50}, true}, {{14.5, 50}, false}, {{84.5, 50}, true}, {{84.6, 50}, false},
               {{50, 15.5}, true}, {{50, 14.5}, false}, {{50, 84.5}, true}, {{50, 85.5}, false}};
  for (const auto& e : edges)
    EXPECT_EQ(tasks::OfferDetector::letter(noise, e.centre, templ) != 0.0, e.inside) << e.centre;
}

// Two synthetic caps in the region picture: Y (pattern v) on the left, N (pattern u) on the right.
cv::Mat synthetic_region(int dx) {
  cv::Mat gray(480, 1320, CV_8UC1, cv::Scalar(20));
  pattern(220, 0, 12).copyTo(gray(cv::Rect(984 - dx, 184, 32, 32)));
  pattern(220, 12, 0).copyTo(gray(cv::Rect(984, 184, 32, 32)));
  return gray;
}

TEST(OfferDetector, PointIsTheNCentroidInTheReferenceFrame) {
  const tasks::OfferDetector detector(pattern(100, 10, 0), pattern(100, 0, 10));
  const auto found = detector.find_in_region(synthetic_region(440));
  ASSERT_TRUE(found);
  EXPECT_EQ(core::dumps(found->to_json()), R"({"point": [1299.5, 759.5], "n_score": 1.0, "y_score": 1.0})");

  // The frame form looks at the region only.
  cv::Mat frame(1080, 1920, CV_8UC3, cv::Scalar::all(20));
  cv::Mat bgr;
  cv::cvtColor(synthetic_region(440), bgr, cv::COLOR_GRAY2BGR);
  bgr.copyTo(frame(tasks::kOfferRegion));
  EXPECT_EQ(detector.find(frame)->point, cv::Point2d(1299.5, 759.5));

  // Letters swapped, templates of another size, or caps too far apart: no offer.
  const tasks::OfferDetector swapped(pattern(100, 0, 10), pattern(100, 10, 0));
  EXPECT_FALSE(swapped.find_in_region(synthetic_region(440)));
  const tasks::OfferDetector odd_size(cv::Mat(31, 31, CV_8UC1, cv::Scalar(9)), cv::Mat(32, 33, CV_8UC1, cv::Scalar(9)));
  EXPECT_FALSE(odd_size.find_in_region(synthetic_region(440)));
  EXPECT_FALSE(detector.find_in_region(synthetic_region(640)));
}

TEST(OfferDetector, AScoreOfExactlyTheThresholdPasses) {
  // Both caps correlate 0.6 with their templates (see ScoreWindowAndTemplateRules).
  cv::Mat gray(480, 1320, CV_8UC1, cv::Scalar(20));
  pattern(220, 6, 8).copyTo(gray(cv::Rect(544, 184, 32, 32)));
  pattern(220, 6, 8).copyTo(gray(cv::Rect(984, 184, 32, 32)));
  const tasks::OfferDetector detector(pattern(100, 10, 0), pattern(100, 10, 0));
  const auto found = detector.find_in_region(gray);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->n_score, 0.6);
  EXPECT_EQ(found->y_score, 0.6);
}

cv::Mat painted_prompt(cv::Size window, tasks::FoundOffer* expected = nullptr, bool swapped = false) {
  scene::Scene s;
  s.offer = scene::OfferPrompt{{-150, 60}, swapped};
  s.noise_sigma = 4.0;
  s.distractors = 60;
  s.seed = 7;
  s.window = window;
  cv::Mat client = scene::paint(s), frame;
  cv::resize(client, frame, {1920, 1080}, 0, 0, window.width > 1920 ? cv::INTER_AREA : cv::INTER_LINEAR);
  if (expected) expected->point = {scene::kOfferNCap.x - 150 + 16.5, scene::kOfferNCap.y + 60 + 16.5};
  return frame;
}

TEST(OfferDetector, FindsPaintedPromptsAtEveryWindowSize) {
  const tasks::OfferDetector detector;  // the shipped templates
  for (const cv::Size window : {cv::Size(1920, 1080), cv::Size(1280, 720), cv::Size(2560, 1440)}) {
    tasks::FoundOffer expected;
    const auto found = detector.find(painted_prompt(window, &expected));
    ASSERT_TRUE(found) << window;
    EXPECT_NEAR(found->point.x, expected.point.x, 1.5) << window;
    EXPECT_NEAR(found->point.y, expected.point.y, 1.5) << window;
    EXPECT_GE(found->n_score, 0.6);
    EXPECT_GE(found->y_score, 0.6);
    EXPECT_FALSE(detector.find(painted_prompt(window, nullptr, true))) << "N left of Y is no offer; " << window;
  }
}

class OfferGuardTest : public ::testing::Test {
 protected:
  OfferGuardTest() { show(true); }
  void show(bool offer) {
    scene::Scene s;
    if (offer) s.offer.emplace();
    s.noise_sigma = 3.0;
    rig.screen.set_screen(scene::paint(s));
  }
  bool poll(double now) { return guard.tick(rig.screen, tasks_test::kReferenceBox, rig.input, now); }

  ChoreRig rig;
  tasks::OfferGuard guard{true, &rig.channel};
};

TEST_F(OfferGuardTest, TapsAtTheConfirmingPollAndKeepsTwoSecondsBetweenTaps) {
  EXPECT_FALSE(poll(1.0));    // first sighting
  EXPECT_FALSE(poll(1.125));  // not due: the confirming poll comes 0.15 s later
  EXPECT_EQ(rig.screen.grabs(), 1);
  EXPECT_TRUE(poll(1.25));
  EXPECT_EQ(rig.key_downs(kScanN), 1);
  rig.release_taps();
  const auto events = rig.channel.events();
  ASSERT_EQ(events.size(), 1u);
  std::vector<std::string> keys;
  for (const auto& [key, value] : events[0].items()) keys.push_back(key);
  EXPECT_THAT(keys, ::testing::ElementsAre("event", "point", "n_score", "y_score"));
  EXPECT_EQ(events[0]["event"], "offer_declined");
  EXPECT_NEAR(events[0]["point"][0].get<double>(), 1186.5, 1.0);
  EXPECT_NEAR(events[0]["point"][1].get<double>(), 884.5, 1.0);
  EXPECT_GE(events[0]["n_score"].get<double>(), 0.6);
  EXPECT_GE(events[0]["y_score"].get<double>(), 0.6);

  EXPECT_FALSE(poll(1.75));  // a first sighting again
  EXPECT_FALSE(poll(2.75));  // confirmed, but 1.5 s after the tap: stays pending
  EXPECT_EQ(rig.key_downs(kScanN), 1);
  EXPECT_TRUE(poll(3.25));  // due exactly now, and exactly 2.0 s after the tap
  EXPECT_EQ(rig.key_downs(kScanN), 2);
}

TEST_F(OfferGuardTest, AMissCancelsThePendingSighting) {
  EXPECT_FALSE(poll(0.0));
  show(false);
  EXPECT_FALSE(poll(0.15));
  show(true);
  EXPECT_FALSE(poll(0.65));  // first sighting once more
  EXPECT_TRUE(poll(0.8));
}

TEST_F(OfferGuardTest, ARefusedTapStaysPending) {
  EXPECT_FALSE(poll(0.0));
  rig.desktop.set_foreground(tasks_test::kOther);
  EXPECT_FALSE(poll(0.15));
  rig.desktop.set_foreground(tasks_test::kGame);
  EXPECT_TRUE(poll(0.65));  // no new first sighting needed
  EXPECT_EQ(rig.channel.events().size(), 1u);
}

TEST_F(OfferGuardTest, GrabsTheRegionScaledIntoTheWindow) {
  tasks::OfferGuard big(true, nullptr);
  big.tick(rig.screen, {0, 0, 2560, 1440}, rig.input, 0.0);
  EXPECT_EQ(rig.screen.regions().back(), (platform::Box{400, 747, 1760, 640}));
  big.tick(rig.screen, {0, 0, 1920, 1080}, rig.input, 1.0);
  EXPECT_EQ(rig.screen.regions().back(), (platform::Box{300, 560, 1320, 480}));
}

TEST(OfferGuardTemplates, DisabledReadsNothingAndMissingFilesAreNamed) {
  ChoreRig rig;
  test_support::TempFolder folder;
  tasks::OfferGuard off(false, &rig.channel, folder.path());
  EXPECT_FALSE(off.tick(rig.screen, tasks_test::kReferenceBox, rig.input, 5.0));
  EXPECT_EQ(rig.screen.grabs(), 0);

  const auto message = [&folder] {
    try {
      tasks::OfferGuard on(true, nullptr, folder.path());
    } catch (const core::CodedError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message(), "offer_key_n.png missing");
  cv::imwrite((folder.path() / "offer_key_n.png").string(), cv::Mat(32, 32, CV_8UC1, cv::Scalar(9)));
  std::ofstream(folder.path() / "offer_key_y.png") << "not a picture";
  EXPECT_EQ(message(), "offer_key_y.png missing");
}

}  // namespace
