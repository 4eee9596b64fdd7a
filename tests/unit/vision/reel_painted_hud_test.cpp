// The reel primitives on the painted HUD: painted water, the HUD at the reel anchor, then noise.
#include <gtest/gtest.h>

#include <cstdint>

#include <opencv2/imgproc.hpp>

#include "scene/scene.h"
#include "scene_reel/reel_hud.h"
#include "vision/reel/fish_icon.h"
#include "vision/reel/paired_edges.h"
#include "vision/reel/reel_overlay.h"

namespace {

cv::Mat painted(const scene::ReelHud& hud, std::uint64_t seed = 7) {
  cv::Mat frame = scene::paint(scene::Scene{});
  scene::draw_reel_hud(frame, hud);
  scene::add_reel_noise(frame, hud, 3.0, seed);
  return frame;
}

cv::Mat reel_crop(const cv::Mat& frame, cv::Point anchor) {
  return frame(cv::Rect(anchor.x - 50, anchor.y - 65, 300, 60));
}

// The painted marker as the marker search would report it, in crop coordinates.
vision::MarkerCandidate painted_marker(const scene::ReelHud& hud) {
  const cv::Rect box = scene::marker_crop_box(hud);
  vision::MarkerCandidate m;
  m.left = box.x;
  m.width = box.width;
  m.top = box.y;
  m.height = box.height;
  m.center_x = m.left + (m.width - 1) / 2.0;
  m.center_y = m.top + (m.height - 1) / 2.0;
  m.hsv_value = {60.0, 180.0, 210.0};
  return m;
}

scene::ReelHud opaque_hud() {
  scene::ReelHud hud;
  hud.bar_colour = {90, 150, 180};  // tinted: never taken for a neutral stripe
  hud.bar_opacity = 1.0;
  return hud;
}

TEST(PaintedReelHud, FishIconAboveTheMarker) {
  scene::ReelHud hud;
  const cv::Point2d centroid(hud.anchor.x + 100.5, hud.anchor.y - 35.0);
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    const cv::Mat with_icon = painted(hud, seed);
    EXPECT_TRUE(vision::fish_icon_present(with_icon, centroid.x, centroid.y)) << seed;
    EXPECT_TRUE(vision::strict_fish_icon(with_icon, centroid.x, centroid.y)) << seed;
  }
  hud.fish_icon = false;
  const cv::Mat without = painted(hud);
  EXPECT_FALSE(vision::fish_icon_present(without, centroid.x, centroid.y));
  EXPECT_FALSE(vision::strict_fish_icon(without, centroid.x, centroid.y));
}

TEST(PaintedReelHud, PairedEdgesFindTheOpaqueBar) {
  for (bool marker_inside : {true, false}) {
    scene::ReelHud hud = opaque_hud();
    if (!marker_inside) {
      hud.marker_colour = scene::MarkerColour::red;
      hud.marker_left = 160;
    }
    const cv::Mat frame = painted(hud);
    vision::PairedEdgeOptions options;
    options.legacy_width = hud.bar_width;
    const auto result = vision::paired_edge_search(reel_crop(frame, hud.anchor), painted_marker(hud),
                                                   marker_inside ? "green" : "red", options);
    ASSERT_TRUE(result.best);
    EXPECT_EQ(result.width, 62);
    EXPECT_GE(result.best->start, hud.bar_left + 50 - 1);
    EXPECT_LE(result.best->start, hud.bar_left + 50 + 1);
    EXPECT_EQ(result.best->top, hud.bar_top + 65);
    EXPECT_GE(result.best->pixel_score, 8.0);
    EXPECT_EQ(result.stripe_pixels, 0);
  }
}

TEST(PaintedReelHud, BrightStripeIsSuppressedAndTheBarStillFound) {
  scene::ReelHud hud = opaque_hud();
  hud.stripe = true;
  hud.stripe_left = -45;
  hud.stripe_width = 100;
  hud.stripe_top = -41;
  hud.stripe_height = 10;
  const cv::Mat frame = painted(hud);
  vision::PairedEdgeOptions options;
  options.legacy_width = hud.bar_width;
  const auto result = vision::paired_edge_search(reel_crop(frame, hud.anchor), painted_marker(hud), "green", options);
  ASSERT_TRUE(result.best);
  EXPECT_GE(result.stripe_pixels, 100 * 12);
  EXPECT_GE(result.best->start, hud.bar_left + 50 - 1);
  EXPECT_LE(result.best->start, hud.bar_left + 50 + 1);
}

TEST(PaintedReelHud, TranslucentBarByLikelihood) {
  const scene::ReelHud hud;  // translucent bar, opacity 0.33
  const cv::Mat frame = painted(hud);
  std::vector<int> blocked;
  const cv::Rect box = scene::marker_crop_box(hud);
  for (int c = box.x; c < box.x + box.width; ++c) blocked.push_back(c);
  const auto found =
      vision::best_rectangle(reel_crop(frame, hud.anchor), hud.bar_top + 65, 19, vision::reel_overlay::WIDTHS, blocked);
  ASSERT_TRUE(found);
  EXPECT_GE(found->score, 1.6);
  EXPECT_GE(found->left, hud.bar_left + 50 - 1);
  EXPECT_LE(found->left, hud.bar_left + 50 + 1);
  EXPECT_GE(found->width, 60);
  EXPECT_LE(found->width, 64);
}

TEST(PaintedReelHud, ProgressStripAndClipping) {
  scene::ReelHud hud;
  hud.progress = 0.4;
  cv::Mat frame = scene::paint(scene::Scene{});
  scene::draw_reel_hud(frame, hud);
  cv::Mat hsv;
  cv::cvtColor(frame(cv::Rect(hud.anchor.x - 50, hud.anchor.y - 14, 300, 1)), hsv, cv::COLOR_BGR2HSV);
  EXPECT_GE(hsv.at<cv::Vec3b>(0, 119)[1], 135);  // 120 columns filled
  EXPECT_LT(hsv.at<cv::Vec3b>(0, 120)[1], 135);

  hud.anchor = {-120, 30};  // mostly outside the frame: drawn clipped
  EXPECT_NO_THROW(scene::draw_reel_hud(frame, hud));
}

}  // namespace
