// The engine vision on painted frame sequences with distractors, noise, offsets from the default
// anchors and a 1280 x 720 client, on a fake clock: whole-frame search, lock-on, short loss and
// recovery of the hook, the reel after a hook click, the cast window with its rings, and the
// fishing-setup prompt; and qf-probe's find command over saved frames.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "core/pyjson.h"
#include "core/pynum.h"
#include "engine_vision_test_support.h"
#include "support/test_env.h"

namespace probe {
int find_command(const std::vector<std::string>& args);
}

namespace vision {
namespace {

using core::Json;
using engine_vision_test::anchor_of;
using engine_vision_test::Harness;
using engine_vision_test::Look;

std::string scope(const Vision& v) { return v.last_diagnostic.value("search_scope", ""); }

TEST(EngineVisionScenes, FirstFindAfterResetOnAHookFrame) {
  Harness h;
  const cv::Point at = anchor_of("hook", {37, -21});
  const cv::Mat frame = engine_vision_test::hook_frame(at);
  h.vision->reset();
  const Detection d = h.find_at(100.0, frame);
  EXPECT_EQ(d.phase, "hook");
  EXPECT_EQ(d.template_name, "hook");
  EXPECT_EQ(cv::Point(d.x, d.y), at);
  EXPECT_GE(d.score, 0.68);
  EXPECT_TRUE(d.info.contains("wave_stamp"));
  EXPECT_FALSE(d.info["peaks"].empty());
  EXPECT_EQ(core::dumps(h.vision->last_diagnostic),
            R"({"search_scope": "whole_frame", "position": [847, 839], )"
            R"("full_capture_requested": true, "search_box": [0, 0, 1920, 1080], )"
            R"("reason": "hud_geometry_verified"})");
  EXPECT_DOUBLE_EQ(h.vision->next_search, 100.1);
  EXPECT_EQ(h.vision->capture_anchor(100.2)->x, at.x);
}

// Search, lock-on, a short loss, the anchor moved out of its tracking box and found again.
class HookScenario : public ::testing::TestWithParam<cv::Size> {};

TEST_P(HookScenario, SearchLockOnLossAndRecovery) {
  Harness h;
  const Look look{4.0, 25, 5, GetParam()};
  const cv::Point a = anchor_of("hook", {37, -21});
  const cv::Point b = a + cv::Point(30, 12);
  const cv::Mat at_a = engine_vision_test::hook_frame(a, look);
  const cv::Mat at_b = engine_vision_test::hook_frame(b, Look{4.0, 25, 6, GetParam()});
  const cv::Mat water = engine_vision_test::water_frame(look);
  const auto near = [](const Detection& d, cv::Point p) {
    return std::abs(d.x - p.x) <= 1 && std::abs(d.y - p.y) <= 1;
  };

  Detection d = h.find_at(100.0, at_a);
  EXPECT_EQ(d.phase, "hook");
  EXPECT_TRUE(near(d, a)) << d.x << "," << d.y;
  EXPECT_EQ(scope(*h.vision), "whole_frame");

  d = h.find_at(100.016, at_a);
  EXPECT_EQ(d.phase, "hook");
  EXPECT_EQ(scope(*h.vision), "tracked_text");
  EXPECT_TRUE(h.vision->capture_anchor(100.02));

  d = h.find_at(100.033, water);  // lost: tracked, then searched near the anchor
  EXPECT_EQ(d.phase, "unknown");
  EXPECT_EQ(scope(*h.vision), "near_previous_hud");
  EXPECT_FALSE(h.vision->last);
  EXPECT_TRUE(near(*h.vision->anchor, a));
  EXPECT_FALSE(h.vision->capture_anchor(100.04));

  d = h.find_at(100.05, at_b);  // outside the tracking box, no wider search due yet
  EXPECT_EQ(d.phase, "unknown");
  EXPECT_EQ(scope(*h.vision), "tracked_text");

  d = h.find_at(100.09, at_b);  // the whole frame again within 0.05 s of the loss
  EXPECT_EQ(d.phase, "hook");
  EXPECT_TRUE(near(d, b)) << d.x << "," << d.y;
  EXPECT_EQ(scope(*h.vision), "whole_frame");

  d = h.find_at(100.1, at_b);
  EXPECT_EQ(d.phase, "hook");
  EXPECT_EQ(scope(*h.vision), "tracked_text");
}

INSTANTIATE_TEST_SUITE_P(ClientSizes, HookScenario, ::testing::Values(cv::Size(1920, 1080), cv::Size(1280, 720)));

TEST(EngineVisionScenes, ReelAfterAHookClick) {
  Harness h;
  const cv::Point hook = anchor_of("hook", {-40, 10});
  const cv::Point reel = anchor_of("reel", {-40, 12});
  ASSERT_EQ(h.find_at(100.0, engine_vision_test::hook_frame(hook)).phase, "hook");
  h.vision->note_hook_sent(100.05);

  const cv::Mat reeling = engine_vision_test::reel_frame(reel, Look{3.0, 20, 9});
  Detection d = h.find_at(100.1, reeling);
  EXPECT_EQ(d.phase, "reel");
  EXPECT_EQ(cv::Point(d.x, d.y), reel);
  EXPECT_EQ(scope(*h.vision), "near_previous_hud");
  EXPECT_DOUBLE_EQ(h.vision->reel_acquire_until, 105.05);

  // Re-verified from its pixels while fresh, tracked once older than 0.25 s.
  d = h.find_at(100.3, reeling);
  EXPECT_EQ(d.phase, "reel");
  EXPECT_EQ(scope(*h.vision), "verified_reel_pixels");
  d = h.find_at(100.6, reeling);
  EXPECT_EQ(d.phase, "reel");
  EXPECT_EQ(scope(*h.vision), "tracked_text");
}

// The reel HUD at `at` with the right `covered` part of its word hidden under the HUD's backdrop.
cv::Mat reel_with_covered_word(cv::Point at, double covered, std::uint64_t seed) {
  return engine_vision_test::compose(
      [&](cv::Mat& f) {
        engine_vision_test::draw_reel(f, at);
        const int width = static_cast<int>(132 * covered);
        cv::rectangle(f, cv::Rect(at.x + 132 - width, at.y, width, 30), cv::Scalar(44, 40, 36), cv::FILLED);
      },
      Look{3.0, 20, seed});
}

TEST(EngineVisionScenes, WeakReelWordAfterAHookAndALostWord) {
  const cv::Point hook = anchor_of("hook", {-40, 10});
  const cv::Point reel = anchor_of("reel", {-40, 12});
  const cv::Mat reeling = engine_vision_test::reel_frame(reel, Look{3.0, 20, 9});
  {
    Harness h;  // a weak word next to a reel anchor seen 0.3 s ago, within 5 s of the hook click
    h.find_at(100.0, engine_vision_test::hook_frame(hook));
    h.vision->note_hook_sent(100.05);
    ASSERT_EQ(h.find_at(100.1, reeling).phase, "reel");
    const cv::Point moved = reel + cv::Point(6, 4);
    const Detection d = h.find_at(100.4, reel_with_covered_word(moved, 0.7, 10));
    EXPECT_EQ(d.phase, "reel");
    EXPECT_EQ(cv::Point(d.x, d.y), moved);
    EXPECT_LT(d.score, 0.45);
    EXPECT_EQ(d.info["acquisition"], "geometry_after_hook");
    EXPECT_TRUE(d.info["fish_icon"].get<bool>());
  }
  {
    Harness h;  // the word gone 0.6 s after the last sighting: found again from the HUD
    ASSERT_EQ(h.find_at(100.0, reeling).phase, "reel");
    const Detection d =
        h.find_at(100.6, engine_vision_test::reel_frame(reel + cv::Point(5, 3), Look{3.0, 20, 10}, false));
    EXPECT_EQ(d.phase, "reel");
    EXPECT_EQ(d.score, 0.0);
    EXPECT_LE(std::abs(d.x - (reel.x + 5)), 6);
    EXPECT_LE(std::abs(d.y - (reel.y + 3)), 3);
    EXPECT_EQ(scope(*h.vision), "recent_reel_geometry");
    EXPECT_EQ(h.vision->last_diagnostic["geometry_recovery"]["reason"], "recent_geometry_verified");
    EXPECT_EQ(d.info["acquisition"], "recent_marker_progress_geometry");
  }
}

TEST(EngineVisionScenes, CastWindowRingsAndTheNoGreenFallback) {
  Harness h;
  const cv::Point cast = anchor_of("cast", {-25, 14});
  const cv::Mat casting = engine_vision_test::compose([&](cv::Mat& f) {
    scene::draw_word(f, {"cast", cast});
    scene::draw_aim_dot(f, scene::AimDot::white);
  });
  Detection d = h.find_at(100.0, casting);
  ASSERT_EQ(d.phase, "cast");
  EXPECT_EQ(cv::Point(d.x, d.y), cast);
  EXPECT_EQ(d.info["aim_color"], "white");
  h.vision->note_cast_sent(100.05, "cast");

  const cv::Point2d centre(963.0, 517.0);
  const cv::Mat power = engine_vision_test::compose([&](cv::Mat& f) {
    engine_vision_test::draw_rings(f, centre);
    scene::draw_word(f, {"cast_power", cv::Point(815, 664)});
  });
  d = h.find_at(100.1, power);
  ASSERT_EQ(d.phase, "cast_power");
  EXPECT_EQ(d.score, 1.0);
  EXPECT_EQ(scope(*h.vision), "aim_point_rings");
  const double cx = d.info["circle_center"][0], cy = d.info["circle_center"][1];
  EXPECT_NEAR(cx, centre.x, 1.0);
  EXPECT_NEAR(cy, centre.y, 1.0);
  EXPECT_EQ(d.x, core::round_half_even(cx - 148));
  EXPECT_EQ(d.y, core::round_half_even(cy + 147));
  const cv::Point ring_anchor(d.x, d.y);

  d = h.find_at(100.2, engine_vision_test::water_frame());
  EXPECT_EQ(d.phase, "cast_power");
  EXPECT_EQ(cv::Point(d.x, d.y), ring_anchor);
  EXPECT_EQ(d.info["acquisition"], "cast_context_no_green");
  EXPECT_FALSE(h.vision->last);
  EXPECT_EQ(h.vision->anchor->phase, "cast_power");
  EXPECT_LE(h.vision->next_search, 100.3);
}

TEST(EngineVisionScenes, FishingSetupPromptAsCastDetection) {
  Harness h;
  scene::Scene s;
  s.cast_ready = true;
  s.cast_ready_shift = {800 - 865, 250 - 255};  // the prompt at (800, 250)
  s.aim_dot = scene::AimDot::white;
  s.distractors = 20;
  s.noise_sigma = 3.0;
  const cv::Mat frame = scene::paint(s);
  h.vision->last_diagnostic = Json{{"search_scope", "tracked_text"}, {"reason", "x"}};
  const auto found = h.vision->ready_cast(frame, 100.0);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->phase, "cast");
  EXPECT_EQ(cv::Point(found->x, found->y), cv::Point(800, 250));
  EXPECT_EQ(found->score, found->info["options_score"].get<double>());
  EXPECT_EQ(found->info["acquisition"], "fishing_setup_and_aim_dot");
  EXPECT_EQ(core::dumps(h.vision->last_diagnostic),
            R"({"search_scope": "fishing_setup", "reason": "x", "position": [800, 250]})");
  EXPECT_EQ(h.vision->anchor_at, 100.0);

  // Through the frame search: a prompt anchor is looked for by the prompt again.
  const Detection d = h.find_at(100.1, frame);
  EXPECT_EQ(d.phase, "cast");
  EXPECT_EQ(scope(*h.vision), "fishing_setup");
  EXPECT_FALSE(h.vision->ready_cast(engine_vision_test::water_frame(), 100.2));
  EXPECT_DOUBLE_EQ(h.vision->anchor_at, 100.1);
}

TEST(EngineVisionScenes, ProbeFindPrintsOneDetectionPerFrame) {
  test_support::TempFolder folder("qf-probe-find");
  const std::string hook = (folder.path() / "hook.png").string();
  const std::string water = (folder.path() / "water.png").string();
  cv::Mat small;
  cv::resize(engine_vision_test::hook_frame(anchor_of("hook")), small, cv::Size(1280, 720), 0, 0, cv::INTER_AREA);
  ASSERT_TRUE(cv::imwrite(hook, small));
  ASSERT_TRUE(cv::imwrite(water, engine_vision_test::water_frame()));
  ::testing::internal::CaptureStdout();
  const int status = probe::find_command({"0.05", hook, hook, water});
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  std::istringstream lines(out);
  std::vector<Json> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(core::loads(line));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["find"]["detection"]["phase"], "hook");
  EXPECT_EQ(rows[0]["find"]["diagnostic"]["search_scope"], "whole_frame");
  EXPECT_EQ(rows[1]["find"]["time"], 0.05);
  EXPECT_EQ(rows[1]["find"]["diagnostic"]["search_scope"], "tracked_text");
  EXPECT_EQ(rows[2]["find"]["detection"]["phase"], "unknown");
  EXPECT_THROW(probe::find_command({"soon", hook}), std::invalid_argument);
}

}  // namespace
}  // namespace vision
