// The simulated game's picture: each stage's view, painted with distractors and noise at two
// client sizes and brought back to the reference frame as the engine does, is recognised by the
// real engine vision as that stage; and every frame carries fresh noise of the asked strength over
// the same picture.
#include <gtest/gtest.h>

#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "picture/game_picture.h"
#include "picture/view_elements.h"
#include "scene/scene.h"
#include "unit/vision/engine_vision_test_support.h"
#include "vision/fish_choice_vision.h"

namespace simgame {
namespace {

using engine_vision_test::Harness;

// The painted B,G,R,X client picture as the engine's reference frame (B,G,R, 1920 x 1080).
cv::Mat as_reference(const cv::Mat& bgrx) {
  cv::Mat bgr;
  cv::cvtColor(bgrx, bgr, cv::COLOR_BGRA2BGR);
  if (bgr.size() == cv::Size(1920, 1080)) return bgr;
  cv::Mat reference;
  cv::resize(bgr, reference, cv::Size(1920, 1080), 0, 0, cv::INTER_LINEAR);
  return reference;
}

class PaintedStages : public ::testing::TestWithParam<cv::Size> {};

TEST_P(PaintedStages, TheEngineSeesEachStage) {
  GamePicture picture({GetParam(), 3.0, 12, 5});
  cv::Mat bgrx;
  const auto painted = [&](const GameView& view) {
    picture.paint(view, bgrx);
    EXPECT_EQ(bgrx.size(), GetParam());
    EXPECT_EQ(bgrx.type(), CV_8UC4);
    return as_reference(bgrx);
  };

  struct Case {
    Stage stage;
    bool inventory_full;
    const char* phase;  // what the frame search gives; "dialog": the keep-or-release dialog
  };
  const Case cases[] = {
      {Stage::ready, false, "cast"},    {Stage::water, false, "unknown"}, {Stage::cast_power, false, "cast_power"},
      {Stage::waiting, false, "hook"},  {Stage::bite, false, "hook"},     {Stage::reel, false, "reel"},
      {Stage::result, false, "dialog"}, {Stage::result, true, "dialog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(stage_name(c.stage)) + (c.inventory_full ? " full" : ""));
    const cv::Mat frame = painted(sample_view(c.stage, c.inventory_full));
    if (std::string(c.phase) == "dialog") {
      const auto& r = vision::FishChoiceVision::REGION;
      const auto found = vision::FishChoiceVision().find(frame(cv::Rect(cv::Point(r[0], r[1]), cv::Point(r[2], r[3]))));
      ASSERT_TRUE(found);
      EXPECT_NEAR(found->keep.x, 878.0, 2.0);
      EXPECT_NEAR(found->keep.y, 835.0, 2.0);
      EXPECT_EQ(found->inventory_full, c.inventory_full);
      continue;
    }
    Harness h;
    if (c.stage == Stage::cast_power) {
      // The rings follow the cast click on the fishing-setup prompt.
      ASSERT_EQ(h.find_at(100.0, painted(sample_view(Stage::ready))).phase, "cast");
      h.vision->note_cast_sent(100.05, "cast");
    }
    const vision::Detection d = h.find_at(100.1, frame);
    EXPECT_EQ(d.phase, c.phase);
    if (c.stage == Stage::ready) {
      EXPECT_EQ(d.info.value("acquisition", ""), "fishing_setup_and_aim_dot");
    } else if (c.stage == Stage::cast_power) {
      EXPECT_EQ(d.info.value("ring_color", ""), "green");
    } else if (c.stage == Stage::bite) {
      EXPECT_FALSE(d.info.value("peaks", core::Json::array()).empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ClientSizes, PaintedStages, ::testing::Values(cv::Size(1920, 1080), cv::Size(1280, 720)));

TEST(GamePictureNoise, FreshEveryFrameOverTheScenePaintersPicture) {
  for (const cv::Size client : {cv::Size(1920, 1080), cv::Size(1280, 720), cv::Size(2560, 1440)}) {
    SCOPED_TRACE(testing::PrintToString(client));
    // Without noise the water is the scene painter's own picture at the client size.
    GamePicture clean({client, 0.0, 12, 5});
    cv::Mat plain;
    clean.paint(sample_view(Stage::water), plain);
    scene::Scene s;
    s.distractors = 12;
    s.seed = 5;
    s.window = client;
    cv::Mat plain_bgr;
    cv::cvtColor(plain, plain_bgr, cv::COLOR_BGRA2BGR);
    EXPECT_EQ(cv::norm(plain_bgr, scene::paint(s), cv::NORM_INF), 0.0);

    GamePicture noisy({client, 3.0, 12, 5});
    cv::Mat previous;
    for (int frame = 0; frame < 4; ++frame) {
      cv::Mat out;
      noisy.paint(sample_view(Stage::water), out);
      cv::Mat noise;
      cv::subtract(out, plain, noise, cv::noArray(), CV_16SC4);
      cv::Scalar mean, sigma;
      cv::meanStdDev(noise, mean, sigma);
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(mean[c], 0.0, 0.1) << c;
        EXPECT_NEAR(sigma[c], 3.0, 0.2) << c;
      }
      EXPECT_EQ(sigma[3], 0.0);
      if (!previous.empty()) {
        // Two independent fields differ by sigma * sqrt(2) per channel.
        cv::Mat change;
        cv::subtract(out, previous, change, cv::noArray(), CV_16SC4);
        cv::Scalar change_mean, change_sigma;
        cv::meanStdDev(change, change_mean, change_sigma);
        EXPECT_NEAR(change_sigma[0], 3.0 * std::sqrt(2.0), 0.3);
      }
      previous = out;
    }
  }
}

}  // namespace
}  // namespace simgame
