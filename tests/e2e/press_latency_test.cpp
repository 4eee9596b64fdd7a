// The press latency joined from hand-made logs: the frame the grab saw, the game's read and act of
// the press paired with the worker's send, and the four parts adding up to the whole.
#include "press_latency.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace e2e {
namespace {

using core::Json;

// Frames drawn at 10.000, 10.016, 10.033 and sent 4 ms after.
const Json kFrames = Json::parse("[[10.0, 10.004], [10.016, 10.020], [10.033, 10.037]]");

TEST(PressLatency, TheGrabSeesTheNewestFrameSentBeforeItBegan) {
  struct Case {
    const char* name;
    double captured;
    std::optional<ShownFrame> frame;
  };
  const std::vector<Case> cases{
      {"before every frame", 10.003, std::nullopt},
      {"at a frame's send", 10.020, ShownFrame{10.016, 10.020}},
      {"between two sends", 10.030, ShownFrame{10.016, 10.020}},
      {"after the last", 10.5, ShownFrame{10.033, 10.037}},
  };
  for (const Case& c : cases) EXPECT_EQ(frame_grabbed(kFrames, c.captured), c.frame) << c.name;
  EXPECT_EQ(frame_grabbed(Json(nullptr), 10.5), std::nullopt);
}

Json hook_input(double captured, double grabbed, double decided, double sent) {
  return Json{{"event", "hook_input"},         {"sent", true},
              {"capture_monotonic", captured}, {"decision_monotonic", decided},
              {"grabbed_monotonic", grabbed},  {"sent_monotonic", sent}};
}

Json game(const std::string& event, double time, Json fields = Json::object()) {
  Json e{{"event", event}, {"time", time}};
  for (const auto& [key, value] : fields.items()) e[key] = value;
  return e;
}

TEST(PressLatency, SplitsEachPressIntoPartsThatAddUp) {
  const std::vector<Json> events{
      game("button_press", 10.0445),
      game("press_frames", 10.045, Json{{"frames", kFrames}}),
      game("hook", 10.0452, Json{{"apex_offset", -9.5}}),
  };
  Json press = hook_input(10.030, 10.031, 10.040, 10.044);
  press["details"] = Json{{"apex_distance", -6.25}, {"capture_compensation_px", -1.5}};
  const std::vector<Json> diagnostics{Json{{"event", "hook_input"}, {"sent", false}}, press};
  const std::vector<PressLatency> presses = press_latencies(events, diagnostics);
  ASSERT_EQ(presses.size(), 1u);
  const PressLatency& p = presses[0];
  EXPECT_NEAR(p.grab_age, 0.015, 1e-9);  // the frame of 10.016, grabbed until 10.031
  EXPECT_NEAR(p.processing, 0.013, 1e-9);
  EXPECT_NEAR(p.delivery, 0.001, 1e-9);
  EXPECT_NEAR(p.game_wait, 0.0002, 1e-9);
  EXPECT_NEAR(p.total, 10.0452 - 10.016, 1e-9);
  EXPECT_NEAR(p.decision_to_send, 0.004, 1e-9);
  EXPECT_NEAR(p.on_screen, 0.010, 1e-9);  // sent at 10.020, grabbed from 10.030
  EXPECT_EQ(p.projection_miss, -1.75);    // projected to -7.75, landed at -9.5
}

TEST(PressLatency, PairsEachSendWithItsOwnPressOnly) {
  const std::vector<Json> events{
      // A press the game ignored: no hook of its own, and the next press's hook is not its.
      game("press_frames", 10.045, Json{{"frames", kFrames}}),
      game("press_ignored", 10.045),
      game("press_frames", 12.001, Json{{"frames", kFrames}}),  // the second send's press
      game("hook", 12.002),
      game("press_frames", 20.000, Json{{"frames", kFrames}}),  // the last send's press
      game("hook", 20.001),
  };
  const std::vector<Json> diagnostics{
      hook_input(10.030, 10.031, 10.040, 10.044),  // the ignored press
      hook_input(10.030, 10.031, 11.990, 12.000),  // the press of 12.001
      hook_input(10.030, 10.031, 14.990, 15.000),  // no press within 0.25 s
      hook_input(10.001, 10.002, 19.990, 20.000),  // its grab came before every logged frame
  };
  const std::vector<PressLatency> presses = press_latencies(events, diagnostics);
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_NEAR(presses[0].delivery, 0.001, 1e-9);
  EXPECT_NEAR(presses[0].game_wait, 0.001, 1e-9);
  EXPECT_EQ(presses[0].projection_miss, std::nullopt) << "no apex on either side";
}

}  // namespace
}  // namespace e2e
