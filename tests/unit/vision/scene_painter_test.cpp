// The scene painter: deterministic frames, client sizes, and the geometry the detectors rely on.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "scene/scene.h"

namespace scene {
namespace {

TEST(ScenePainter, EqualScenesPaintEqualFramesAtTheClientSize) {
  Scene s;
  s.words.push_back({"reel", default_word_anchor("reel")});
  s.choice_dialog = true;
  s.cast_ready = true;
  s.aim_dot = AimDot::white;
  s.distractors = 12;
  s.noise_sigma = 5;
  const cv::Mat a = paint(s), b = paint(s);
  EXPECT_EQ(a.size(), cv::Size(1920, 1080));
  EXPECT_EQ(a.type(), CV_8UC3);
  EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0.0);
  s.seed = 2;
  EXPECT_GT(cv::norm(a, paint(s), cv::NORM_INF), 0.0);
  for (const cv::Size window : {cv::Size(1280, 720), cv::Size(2560, 1440)}) {
    s.window = window;
    EXPECT_EQ(paint(s).size(), window);
  }
}

TEST(ScenePainter, DialogGeometryAndTheOrangeBand) {
  EXPECT_TRUE((kChoiceRegion & kKeepButton) == kKeepButton);
  EXPECT_TRUE((kChoiceRegion & kReleaseButton) == kReleaseButton);
  const cv::Point2d keep(kKeepButton.x + kKeepButton.width / 2.0, kKeepButton.y + kKeepButton.height / 2.0);
  const cv::Point2d release(kReleaseButton.x + kReleaseButton.width / 2.0,
                            kReleaseButton.y + kReleaseButton.height / 2.0);
  EXPECT_EQ(keep.y, release.y);
  EXPECT_GE(release.x - keep.x, 180);
  EXPECT_LE(release.x - keep.x, 320);
  EXPECT_GT(keep.y - kChoiceRegion.y, 20);
  // Every band row lies 21 to 60 px above the keep centre.
  EXPECT_LE(keep.y - kInventoryBand.y, 60);
  EXPECT_GE(keep.y - (kInventoryBand.br().y - 1), 21);

  Scene s;
  s.choice_dialog = true;
  s.inventory_full = true;
  cv::Mat hsv, orange;
  cv::cvtColor(paint(s)(kInventoryBand), hsv, cv::COLOR_BGR2HSV);
  cv::inRange(hsv, cv::Scalar(10, 110, 150), cv::Scalar(30, 255, 255), orange);
  EXPECT_GE(cv::countNonZero(orange), 150);
}

TEST(ScenePainter, CastReadyGeometry) {
  EXPECT_EQ(kCastPrompt.x - kCastOptions.x, 85);
  EXPECT_EQ(kCastOptions.y - kCastPrompt.y, 35);
  EXPECT_LE(kCastOptions.width, 472);
  EXPECT_LE(kCastOptions.height, 272);
  Scene s;
  s.aim_dot = AimDot::red;
  const cv::Vec3b dot = paint(s).at<cv::Vec3b>(kAimDot);
  EXPECT_GT(dot[2], 200);
  EXPECT_LT(dot[1], 60);
}

// The drawn pixels of a catch title: where the frame differs from the same scene without it.
cv::Rect title_ink(const std::vector<std::string>& lines, cv::Point shift) {
  Scene s;
  const cv::Mat without = paint(s);
  s.catch_title = lines;
  s.catch_title_shift = shift;
  cv::Mat ink;
  cv::absdiff(paint(s), without, ink);
  cv::cvtColor(ink, ink, cv::COLOR_BGR2GRAY);
  return cv::boundingRect(ink > 0);
}

TEST(ScenePainter, CatchTitleStaysInItsAreaAndMovesWithItsShift) {
  const cv::Rect one = title_ink({"Плітка"}, {0, 0});
  const cv::Rect two = title_ink({"Оселедець атлантичний", "0,85 кг"}, {0, 0});
  const cv::Rect moved = title_ink({"Оселедець атлантичний", "0,85 кг"}, {-40, 25});
  for (const cv::Rect& ink : {one, two}) {
    EXPECT_FALSE(ink.empty());
    EXPECT_EQ(ink & kCatchTitleArea, ink);
    EXPECT_NEAR(ink.x + ink.width / 2, kCatchTitleArea.x + kCatchTitleArea.width / 2, 10);
  }
  EXPECT_GT(two.height, one.height + 30) << "the weight goes on a second line";
  EXPECT_EQ(moved.tl(), two.tl() + cv::Point(-40, 25));
}

}  // namespace
}  // namespace scene
