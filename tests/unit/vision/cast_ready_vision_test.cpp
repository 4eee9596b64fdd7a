// The fishing-setup acquisition: prompt offsets, the per-scale decision at its thresholds, and the
// options element with its prompt painted at each scale, shifted and under noise.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "core/json.h"
#include "core/pyjson.h"
#include "direct_cast_ready.h"
#include "scene/scene.h"
#include "vision/cast/cast_ready_vision.h"

namespace vision {
namespace {

TEST(PromptOffset, RoundsHalvesToEven) {
  struct Case {
    double scale;
    cv::Point offset;
  };
  // 85 x 0.9 = 76.5 -> 76, 35 x 0.9 = 31.5 -> 32, 85 x 1.1 = 93.5 -> 94, 35 x 1.1 = 38.5 -> 38
  const Case cases[] = {{1.0, {85, 35}}, {0.9, {76, 32}}, {1.1, {94, 38}}};
  for (const auto& c : cases) EXPECT_EQ(prompt_offset(c.scale), c.offset) << c.scale;
}

AimMarker marker_of(const char* color) {
  AimMarker m;
  m.crop_fits = true;
  m.color = color;
  if (std::string(color) != "unknown") m.dot = AimDot{49, 960.0, 535.0};
  m.background = {30.0, 40.0, 50.0};
  return m;
}

CastReadyMatch match(double scale, double options, double prompt, bool measured = true) {
  CastReadyMatch m;
  m.scale = scale;
  m.options_score = options;
  m.prompt_measured = measured;
  m.prompt_score = prompt;
  m.prompt_position = {865, 255};
  return m;
}

TEST(CastReadyResult, ThresholdsAndTheDot) {
  struct Case {
    const char* name;
    double options;
    double prompt;
    bool measured;
    const char* dot;
    std::optional<bool> ready;  // none: no result
  };
  const Case cases[] = {
      {"both at 0.7, white", 0.7, 0.7, true, "white", true},
      {"options 0.6999", 0.6999, 0.95, true, "white", std::nullopt},
      {"prompt 0.69, red", 0.9, 0.69, true, "red", false},
      {"prompt 0.69, white", 0.9, 0.69, true, "white", std::nullopt},
      {"prompt 0.69, no dot", 0.9, 0.69, true, "unknown", std::nullopt},
      {"prompt 0.7, red", 0.9, 0.7, true, "red", false},
      {"prompt 0.7, no dot", 0.9, 0.7, true, "unknown", false},
      {"crop too small", 0.9, 0.0, false, "red", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = cast_ready_result({match(1.0, c.options, c.prompt, c.measured)}, marker_of(c.dot));
    ASSERT_EQ(result.has_value(), c.ready.has_value());
    if (result) {
      EXPECT_EQ((*result)["cast_ready"], *c.ready);
    }
  }
}

TEST(CastReadyResult, HighestOptionsScoreWinsAndTiesKeepTheEarlierScale) {
  const AimMarker white = marker_of("white");
  const auto tie = cast_ready_result({match(1.0, 0.8, 0.9), match(0.9, 0.8, 0.95), match(1.1, 0.75, 0.99)}, white);
  ASSERT_TRUE(tie);
  EXPECT_EQ((*tie)["prompt_scale"], 1.0);
  const auto later = cast_ready_result({match(1.0, 0.8, 0.9), match(0.9, 0.6, 0.95), match(1.1, 0.81, 0.99)}, white);
  ASSERT_TRUE(later);
  EXPECT_EQ((*later)["prompt_scale"], 1.1);
  // A scale that does not qualify never wins, however high its options score.
  const auto skipped = cast_ready_result({match(1.0, 0.99, 0.5), match(0.9, 0.8, 0.9)}, white);
  ASSERT_TRUE(skipped);
  EXPECT_EQ((*skipped)["prompt_scale"], 0.9);
}

TEST(CastReadyResult, HoldsTheTenKeysInOrder) {
  const auto result = cast_ready_result({match(0.9, 0.875, 0.75)}, marker_of("white"));
  ASSERT_TRUE(result);
  EXPECT_EQ(core::dumps(*result), R"({"aim_color": "white", "cast_ready": true, "aim_center": [960.0, 535.0], )"
                                  R"("aim_pixels": 49, "aim_background": [30.0, 40.0, 50.0], "prompt_score": 0.75, )"
                                  R"("options_score": 0.875, "acquisition": "fishing_setup_and_aim_dot", )"
                                  R"("prompt_position": [865, 255], "prompt_scale": 0.9})");
}

const CastReadyVision& vision_object() {
  static const CastReadyVision instance;
  return instance;
}

scene::Scene setup_scene(cv::Point shift, scene::AimDot dot, std::uint64_t seed) {
  scene::Scene s;
  s.cast_ready = true;
  s.cast_ready_shift = shift;
  s.aim_dot = dot;
  s.noise_sigma = 5.0;
  s.distractors = 25;
  s.seed = seed;
  return s;
}

TEST(CastReadyVision, FindsThePaintedPromptAtSeveralPlaces) {
  const cv::Point shifts[] = {{0, 0}, {-60, -40}, {70, 25}, {13, -7}};
  std::uint64_t seed = 3;
  for (const cv::Point shift : shifts) {
    const cv::Mat frame = scene::paint(setup_scene(shift, scene::AimDot::white, seed++));
    const auto result = vision_object().find(frame);
    ASSERT_TRUE(result) << shift;
    SCOPED_TRACE(core::dumps(*result));
    EXPECT_EQ((*result)["cast_ready"], true);
    EXPECT_EQ((*result)["aim_color"], "white");
    EXPECT_EQ((*result)["prompt_scale"], 1.0);
    EXPECT_GE((*result)["options_score"].get<double>(), 0.9);
    EXPECT_GE((*result)["prompt_score"].get<double>(), 0.9);
    const cv::Point expected = scene::kCastPrompt.tl() + shift;
    EXPECT_EQ((*result)["prompt_position"], core::Json::array({expected.x, expected.y}));
  }
}

TEST(CastReadyVision, TheDotDecidesWhetherACastMayBeMade) {
  const auto red = vision_object().find(scene::paint(setup_scene({5, 5}, scene::AimDot::red, 8)));
  ASSERT_TRUE(red);
  EXPECT_EQ((*red)["aim_color"], "red");
  EXPECT_EQ((*red)["cast_ready"], false);
  const auto none = vision_object().find(scene::paint(setup_scene({5, 5}, scene::AimDot::none, 9)));
  ASSERT_TRUE(none);
  EXPECT_EQ((*none)["aim_color"], "unknown");
  EXPECT_EQ((*none)["cast_ready"], false);
}

// The options element with its prompt, cut from a painted reference frame, resized by `scale` and
// pasted with the options' top-left corner at `options_at`.
cv::Mat scaled_setup(double scale, cv::Point options_at, std::uint64_t seed) {
  scene::Scene plain;
  plain.cast_ready = true;
  const cv::Mat painted = scene::paint(plain);
  const cv::Rect element = scene::kCastOptions | scene::kCastPrompt;
  cv::Mat resized;
  cv::resize(painted(element), resized, cv::Size(), scale, scale, cv::INTER_AREA);
  scene::Scene s;
  s.aim_dot = scene::AimDot::white;
  s.background = scene::paint(scene::Scene{});
  const cv::Point element_at(options_at.x - static_cast<int>((scene::kCastOptions.x - element.x) * scale),
                             options_at.y - static_cast<int>((scene::kCastOptions.y - element.y) * scale));
  resized.copyTo(s.background(cv::Rect(element_at, resized.size())));
  s.noise_sigma = 4.0;
  s.seed = seed;
  return scene::paint(s);
}

TEST(CastReadyVision, FindsTheElementAtOtherScales) {
  struct Case {
    double scale;
    cv::Point options_at;
  };
  const Case cases[] = {{0.9, {800, 300}}, {1.1, {760, 270}}, {0.9, {720, 330}}};
  std::uint64_t seed = 21;
  for (const auto& c : cases) {
    const auto result = vision_object().find(scaled_setup(c.scale, c.options_at, seed++));
    ASSERT_TRUE(result) << c.scale;
    SCOPED_TRACE(core::dumps(*result));
    EXPECT_EQ((*result)["prompt_scale"], c.scale);
    EXPECT_EQ((*result)["cast_ready"], true);
    EXPECT_NEAR((*result)["prompt_position"][0].get<int>(), c.options_at.x + 85 * c.scale, 2);
    EXPECT_NEAR((*result)["prompt_position"][1].get<int>(), c.options_at.y - 35 * c.scale, 2);
  }
}

// The options element alone, without its prompt, on noisy water.
cv::Mat options_without_prompt(std::uint64_t seed) {
  scene::Scene plain;
  plain.cast_ready = true;
  const cv::Mat painted = scene::paint(plain);
  scene::Scene s;
  s.aim_dot = scene::AimDot::red;
  s.background = scene::paint(scene::Scene{});
  painted(scene::kCastOptions).copyTo(s.background(scene::kCastOptions));
  s.noise_sigma = 5.0;
  s.seed = seed;
  return scene::paint(s);
}

TEST(CastReadyVision, EqualsTheDirectForm) {
  scene::Scene empty;
  empty.aim_dot = scene::AimDot::white;
  empty.distractors = 60;
  empty.noise_sigma = 5.0;
  empty.seed = 31;
  const std::vector<std::pair<const char*, cv::Mat>> frames{
      {"prompt at 1.0", scene::paint(setup_scene({0, 0}, scene::AimDot::white, 40))},
      {"prompt at 1.0, shifted, red dot", scene::paint(setup_scene({-60, -40}, scene::AimDot::red, 41))},
      {"prompt at 1.0, shifted, no dot", scene::paint(setup_scene({70, 25}, scene::AimDot::none, 42))},
      {"prompt at 0.9", scaled_setup(0.9, {800, 300}, 43)},
      {"prompt at 0.9, near the window's corner", scaled_setup(0.9, {720, 330}, 44)},
      {"prompt at 1.1", scaled_setup(1.1, {760, 270}, 45)},
      {"options without the prompt", options_without_prompt(46)},
      {"water and distractors", scene::paint(empty)},
  };
  for (const auto& [name, frame] : frames) {
    SCOPED_TRACE(name);
    const std::vector<CastReadyMatch> ours = vision_object().measure(frame);
    const std::vector<CastReadyMatch> direct = vision_direct::direct_cast_ready_measure(vision_object(), frame);
    ASSERT_EQ(ours.size(), direct.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
      SCOPED_TRACE(direct[i].scale);
      EXPECT_EQ(ours[i].scale, direct[i].scale);
      EXPECT_NEAR(ours[i].options_score, direct[i].options_score, 1e-4);
      ASSERT_EQ(ours[i].prompt_measured, direct[i].prompt_measured);
      EXPECT_NEAR(ours[i].prompt_score, direct[i].prompt_score, 1e-4);
      EXPECT_EQ(ours[i].prompt_position, direct[i].prompt_position);
    }
    const std::optional<core::Json> found = vision_object().find(frame);
    const std::optional<core::Json> expected = vision_direct::direct_cast_ready_find(vision_object(), frame);
    ASSERT_EQ(found.has_value(), expected.has_value());
    if (!found) continue;
    SCOPED_TRACE(core::dumps(*expected));
    ASSERT_EQ(found->size(), expected->size());
    for (auto a = found->begin(), b = expected->begin(); a != found->end(); ++a, ++b) {
      ASSERT_EQ(a.key(), b.key());
      if (a.key() == "prompt_score" || a.key() == "options_score") {
        EXPECT_NEAR(a->get<double>(), b->get<double>(), 1e-4) << a.key();
      } else {
        EXPECT_EQ(*a, *b) << a.key();
      }
    }
  }
}

TEST(CastReadyVision, NothingWithoutTheElementOrAtAnotherFrameSize) {
  scene::Scene empty;
  empty.aim_dot = scene::AimDot::red;
  empty.distractors = 60;
  empty.noise_sigma = 5.0;
  EXPECT_FALSE(vision_object().find(scene::paint(empty)));

  scene::Scene small = setup_scene({0, 0}, scene::AimDot::white, 4);
  small.window = {1280, 720};
  EXPECT_FALSE(vision_object().find(scene::paint(small)));
}

TEST(CastReadyVision, EdgesOfAViewAreThoseOfTheViewAsItsOwnImage) {
  scene::Scene s = setup_scene({0, 0}, scene::AimDot::none, 5);
  const cv::Mat frame = scene::paint(s);
  const cv::Rect window(CastReadyVision::kWindowX, CastReadyVision::kWindowY, CastReadyVision::kWindowWidth,
                        CastReadyVision::kWindowHeight);
  const cv::Mat from_view = CastReadyVision::edges(frame(window));
  const cv::Mat from_copy = CastReadyVision::edges(frame(window).clone());
  EXPECT_EQ(from_view.type(), CV_32FC1);
  EXPECT_EQ(cv::norm(from_view, from_copy, cv::NORM_INF), 0.0);
  // Bit-equal to the filter run on a float copy of the grey.
  EXPECT_EQ(cv::norm(from_view, vision_direct::direct_edges(frame(window)), cv::NORM_INF), 0.0);
}

TEST(CastReadyVision, PatternsAreBuiltPerScaleInOrder) {
  const auto& patterns = vision_object().patterns();
  ASSERT_EQ(patterns.size(), 3u);
  const double scales[] = {1.0, 0.9, 1.1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(patterns[i].scale, scales[i]);
    EXPECT_EQ(patterns[i].options.cols(), cvRound(scene::kCastOptions.width * scales[i]));
    EXPECT_EQ(patterns[i].prompt.rows, cvRound(scene::kCastPrompt.height * scales[i]));
  }
}

}  // namespace
}  // namespace vision
