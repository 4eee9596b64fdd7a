// The aim dot's colour verdict: crop geometry, the colour thresholds one unit either side, the dot
// shape filter, the choice among several dots, and painted scenes.
#include <gtest/gtest.h>

#include <vector>

#include <opencv2/core.hpp>

#include "core/json.h"
#include "core/pyjson.h"
#include "scene/scene.h"
#include "vision/cast/aim_marker.h"

namespace vision {
namespace {

constexpr int kCropX = 938;  // the reference crop's top-left corner
constexpr int kCropY = 513;

cv::Mat reference_frame(cv::Scalar background) { return cv::Mat(1080, 1920, CV_8UC3, background); }

// Pixel (x, y) of the 45 x 45 crop in the reference frame.
cv::Vec3b& crop_pixel(cv::Mat& frame, int x, int y) { return frame.at<cv::Vec3b>(kCropY + y, kCropX + x); }

// A filled w x h block of the crop with its top-left corner at crop pixel (x, y).
void block(cv::Mat& frame, int x, int y, int w, int h, cv::Vec3b colour) {
  frame(cv::Rect(kCropX + x, kCropY + y, w, h)).setTo(cv::Scalar(colour[0], colour[1], colour[2]));
}

TEST(AimMarker, OnlyAFull45PixelSquareIsRead) {
  struct Case {
    cv::Size size;
    bool full;
  };
  // A width of 45 puts the centre at 22.5 -> 22 (halves to even); rounding up would cut the crop.
  const Case cases[] = {{{1920, 1080}, true}, {{45, 45}, true},    {{46, 46}, true}, {{44, 45}, false},
                        {{45, 44}, false},    {{10, 1080}, false}, {{1, 1}, false}};
  for (const auto& c : cases) {
    const cv::Mat frame(c.size, CV_8UC3, cv::Scalar(30, 30, 30));
    const core::Json map = aim_marker(frame);
    SCOPED_TRACE(core::dumps(map));
    if (c.full) {
      EXPECT_EQ(map.size(), 5u);
    } else {
      EXPECT_EQ(core::dumps(map), R"({"aim_color": "unknown", "cast_ready": false})");
    }
  }
}

TEST(AimMarker, NoDotGivesTheFullMapWithTheBackground) {
  const cv::Mat frame = reference_frame(cv::Scalar(40, 50, 60));
  EXPECT_EQ(core::dumps(aim_marker(frame)), R"({"aim_color": "unknown", "cast_ready": false, "aim_center": null, )"
                                            R"("aim_pixels": 0, "aim_background": [40.0, 50.0, 60.0]})");
}

TEST(AimMarker, BackgroundMedianIsTheMeanOfTheTwoMiddleRingValues) {
  // The ring 13 <= d <= 21 holds 856 pixels: the first 428 in scan order are 10, the rest 20.
  cv::Mat frame = reference_frame(cv::Scalar(0, 0, 0));
  int ring = 0;
  for (int y = 0; y < 45; ++y) {
    for (int x = 0; x < 45; ++x) {
      const int d2 = (x - 22) * (x - 22) + (y - 22) * (y - 22);
      if (d2 < 169 || d2 > 441) continue;
      const unsigned char v = ring++ < 428 ? 10 : 20;
      crop_pixel(frame, x, y) = cv::Vec3b(v, v, v);
    }
  }
  ASSERT_EQ(ring, 856);
  const AimMarker marker = read_aim_marker(frame);
  EXPECT_EQ(marker.background, (std::array<double, 3>{15.0, 15.0, 15.0}));
}

TEST(AimMarker, DotCentreIsInFramePixels) {
  cv::Mat frame = reference_frame(cv::Scalar(40, 40, 40));
  block(frame, 20, 20, 5, 5, {240, 240, 240});  // frame pixels 958..962 x 533..537
  const AimMarker marker = read_aim_marker(frame);
  ASSERT_TRUE(marker.dot);
  EXPECT_EQ(marker.color, "white");
  EXPECT_TRUE(marker.cast_ready());
  EXPECT_EQ(marker.dot->area, 25);
  EXPECT_DOUBLE_EQ(marker.dot->x, 960.0);
  EXPECT_DOUBLE_EQ(marker.dot->y, 535.0);
}

struct ColourCase {
  const char* name;
  cv::Vec3b background;  // B, G, R of the whole crop but the blob
  cv::Vec3b blob;
  const char* color;
};

TEST(AimMarker, ColourThresholdsAreInclusiveAndOneUnitDecides) {
  const ColourCase cases[] = {
      // red: red >= 95, red - green >= 22, red - blue >= 22, red - background red >= 12
      {"red at every edge", {20, 20, 83}, {73, 73, 95}, "red"},
      {"red 94", {20, 20, 82}, {72, 72, 94}, "unknown"},
      {"red - green 21", {20, 20, 83}, {73, 74, 95}, "unknown"},
      {"red - blue 21", {20, 20, 83}, {74, 73, 95}, "unknown"},
      {"red - background 11", {20, 20, 84}, {73, 73, 95}, "unknown"},
      // white: lo >= 155, hi - lo <= 40, lo - darkest background median >= 35
      {"white at every edge", {120, 130, 140}, {155, 175, 195}, "white"},
      {"white lo 154", {119, 130, 140}, {154, 174, 194}, "unknown"},
      {"white spread 41", {120, 130, 140}, {155, 175, 196}, "unknown"},
      {"white contrast 34", {121, 130, 140}, {155, 175, 195}, "unknown"},
      // The darkest channel of the blob (red) is compared with the darkest median (blue), not
      // with the red median.
      {"white against darkest median", {120, 150, 150}, {195, 175, 155}, "white"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat frame = reference_frame(cv::Scalar(c.background[0], c.background[1], c.background[2]));
    block(frame, 21, 21, 3, 3, c.blob);
    const AimMarker marker = read_aim_marker(frame);
    EXPECT_EQ(marker.color, c.color);
    EXPECT_EQ(marker.cast_ready(), std::string(c.color) == "white");
    EXPECT_EQ(marker.dot.has_value(), std::string(c.color) != "unknown");
  }
}

TEST(AimMarker, ShapeFilterEdges) {
  struct Case {
    int width, height, area;
    double cx, cy;
    bool dot;
  };
  const Case cases[] = {
      {3, 3, 7, 22, 22, true},      {3, 3, 6, 22, 22, false},  {11, 11, 105, 22, 22, true},
      {11, 11, 106, 22, 22, false}, {12, 6, 40, 22, 22, true}, {13, 7, 40, 22, 22, false},
      {2, 4, 8, 22, 22, false},     {3, 6, 10, 22, 22, true},  {3, 7, 10, 22, 22, false},
      {6, 3, 10, 22, 22, true},     {7, 3, 10, 22, 22, false}, {3, 3, 9, 31, 34, true},  // d = 15
      {3, 3, 9, 37.1, 22, false},                                                        // d = 15.1
  };
  for (const auto& c : cases) {
    EXPECT_EQ(aim_dot_shape(c.width, c.height, c.area, c.cx, c.cy), c.dot)
        << c.width << "x" << c.height << " area " << c.area << " at " << c.cx << "," << c.cy;
  }
}

TEST(AimMarker, ComponentsAreLabelledWithEightConnectivity) {
  cv::Mat frame = reference_frame(cv::Scalar(40, 40, 40));
  // Seven diagonal neighbours: one 7 x 7 component of area 7 only when corners connect.
  for (int i = 0; i < 7; ++i) crop_pixel(frame, 19 + i, 19 + i) = cv::Vec3b(240, 240, 240);
  const AimMarker marker = read_aim_marker(frame);
  ASSERT_TRUE(marker.dot);
  EXPECT_EQ(marker.dot->area, 7);
}

TEST(AimMarker, PaintedBlobAreasAtTheFilterEdge) {
  const cv::Vec3b white(240, 240, 240);
  cv::Mat six = reference_frame(cv::Scalar(40, 40, 40));
  block(six, 21, 21, 3, 2, white);
  EXPECT_EQ(read_aim_marker(six).color, "unknown");  // 3 x 2: too low and area 6
  cv::Mat seven = reference_frame(cv::Scalar(40, 40, 40));
  block(seven, 21, 21, 3, 2, white);
  crop_pixel(seven, 22, 23) = white;
  EXPECT_EQ(read_aim_marker(seven).color, "white");
}

TEST(AimMarker, PixelsBeyondTheDiscNeverCount) {
  cv::Mat frame = reference_frame(cv::Scalar(40, 40, 40));
  block(frame, 40, 21, 3, 3, {40, 40, 240});   // d >= 18: red, but outside the disc
  block(frame, 21, 1, 3, 3, {240, 240, 240});  // d >= 19: white, but outside the disc
  EXPECT_EQ(read_aim_marker(frame).color, "unknown");
}

TEST(AimMarker, RedWinsOverWhiteAndTheGreatestRedDotIsChosen) {
  cv::Mat frame = reference_frame(cv::Scalar(40, 40, 40));
  block(frame, 14, 20, 6, 6, {240, 240, 240});  // the largest dot, but white
  block(frame, 26, 20, 3, 3, {40, 40, 230});
  block(frame, 20, 30, 4, 4, {40, 40, 230});
  const core::Json map = aim_marker(frame);
  EXPECT_EQ(map["aim_color"], "red");
  EXPECT_EQ(map["cast_ready"], false);
  EXPECT_EQ(map["aim_pixels"], 16);
  EXPECT_EQ(core::dumps(map["aim_center"]), "[959.5, 544.5]");
}

TEST(AimMarker, EqualAreasPreferTheLargerXThenTheLargerY) {
  struct Case {
    cv::Point first, second;  // crop corners of two equal red blocks
    cv::Point2d chosen;       // centre of the chosen one, crop pixels
  };
  const Case cases[] = {{{28, 21}, {14, 21}, {29, 22}},   // by x
                        {{21, 30}, {21, 12}, {22, 31}},   // same x: by y
                        {{14, 21}, {28, 21}, {29, 22}}};  // labelling order does not matter
  for (const auto& c : cases) {
    cv::Mat frame = reference_frame(cv::Scalar(40, 40, 40));
    block(frame, c.first.x, c.first.y, 3, 3, {40, 40, 230});
    block(frame, c.second.x, c.second.y, 3, 3, {40, 40, 230});
    const AimMarker marker = read_aim_marker(frame);
    ASSERT_TRUE(marker.dot);
    EXPECT_DOUBLE_EQ(marker.dot->x, kCropX + c.chosen.x);
    EXPECT_DOUBLE_EQ(marker.dot->y, kCropY + c.chosen.y);
  }
}

TEST(AimMarker, PaintedScenesAtSeveralLooks) {
  struct Case {
    scene::AimDot dot;
    double noise;
    int distractors;
    double brightness;
    cv::Size window;
    const char* color;
  };
  const Case cases[] = {
      {scene::AimDot::white, 6.0, 0, 1.0, {1920, 1080}, "white"},
      {scene::AimDot::red, 6.0, 0, 1.0, {1920, 1080}, "red"},
      {scene::AimDot::none, 6.0, 40, 1.0, {1920, 1080}, "unknown"},
      {scene::AimDot::white, 4.0, 40, 0.85, {1920, 1080}, "white"},
      {scene::AimDot::red, 4.0, 0, 1.1, {1920, 1080}, "red"},
      {scene::AimDot::white, 3.0, 0, 1.0, {1280, 720}, "white"},
      {scene::AimDot::red, 3.0, 0, 1.0, {2560, 1440}, "red"},
  };
  std::uint64_t seed = 11;
  for (const auto& c : cases) {
    scene::Scene s;
    s.aim_dot = c.dot;
    s.noise_sigma = c.noise;
    s.distractors = c.distractors;
    s.brightness = c.brightness;
    s.window = c.window;
    s.seed = seed++;
    const core::Json map = aim_marker(scene::paint(s));
    SCOPED_TRACE(core::dumps(map));
    EXPECT_EQ(map["aim_color"], c.color);
    if (std::string(c.color) != "unknown") {
      // The dot sits at (960, 535) of the reference frame, scaled with the window.
      EXPECT_NEAR(map["aim_center"][0].get<double>(), 960.0 * c.window.width / 1920, 1.0);
      EXPECT_NEAR(map["aim_center"][1].get<double>(), 535.0 * c.window.height / 1080, 1.0);
    }
  }
}

}  // namespace
}  // namespace vision
