// The bag transfer in the engine's loop against the simulated game under Xvfb: a still picture of
// a full inventory (1920x1080 client), so no fish ever leaves its pocket. The loop renews the
// heartbeat at its head, runs the transfer's step and rests 10 ms, with the real watchdog.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "core/clock.h"
#include "core/json.h"
#include "core/log.h"
#include "core/pyjson.h"
#include "engine/input/windows_input.h"
#include "platform/screen_grabber.h"
#include "scene/scene.h"
#include "support/recording_channel.h"
#include "support/test_env.h"
#include "tasks/bag_transfer.h"
#include "x11_harness.h"

namespace {

using test_support::XvfbDisplay;
using x11_test::SimGame;

TEST(BagTransferX11, AStillFullInventoryEndsAsTryOnceAfterTwoFailedDrags) {
  QF_REQUIRE_XVFB();
  test_support::TempFolder folder{"qf-bag"};
  scene::Scene s;
  s.inventory.emplace();
  s.inventory->items = {{scene::InventoryPlace::pockets, 2, 0, 1, {1, 0}},
                        {scene::InventoryPlace::pockets, 5, 3, 3, {0, 0}},
                        {scene::InventoryPlace::backpack, 0, 0, -1, {}}};
  s.noise_sigma = 2.0;
  const std::string png = (folder.path() / "inventory.png").string();
  ASSERT_TRUE(cv::imwrite(png, scene::paint(s)));

  XvfbDisplay xvfb(2000, 1200);
  x11_test::RealPlatform platform(xvfb.name());
  SimGame game(xvfb.name(), SimGame::Options{.x = 20, .y = 30, .width = 1920, .height = 1080, .image = png});
  auto screen = platform::make_screen_grabber(xvfb.display());
  core::SteadyClock clock;
  core::Logger log{"engine"};
  test_support::RecordingChannel channel;
  channel.gate().set();
  engine::WindowsInput input(platform.user(), platform.kernel(), clock, log);
  input.set_control_gate(&channel);

  tasks::bag_transfer::BagTransfer bag(core::Json{{"enabled", true}}, &channel, clock, log);
  bag.request();
  const double end = clock.now() + 40.0;
  while (clock.now() < end) {
    input.tick = clock.now();
    input.hwnd = input.game_window();
    const auto box = input.capture_box(input.hwnd);
    ASSERT_TRUE(box);
    if (!bag.tick(*screen, *box, input, clock.now(), "unknown")) break;
    clock.sleep(0.01);
  }
  ASSERT_EQ(bag.state(), "idle");

  std::vector<std::string> lines;
  for (const core::Json& e : channel.events()) lines.push_back(core::dumps(e));
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                R"({"event": "bag", "event_name": "rod_away"})", R"({"event": "bag", "event_name": "open_inventory"})",
                R"({"event": "bag", "event_name": "pockets_full", "pockets": [12.5, 40.0]})",
                R"({"event": "bag", "event_name": "backpack_try_once", "backpack": [3.2, 25.0]})",
                R"({"event": "bag", "event_name": "close_inventory", "reason": "backpack_full_try_once", "moved": 0})",
                R"({"event": "bag", "event_name": "rod_back"})"}));

  // Reads the game's log up to the rod key; everything before it lands in the history.
  ASSERT_TRUE(game.wait_event("key_release", 3.0));
  while (game.wait_event("key_release", 0.5)) {}
  std::vector<std::string> keys;
  struct Press {
    long long down, up;
    int x, y;          // where the button went down
    int end_x, end_y;  // where it came up
    int motions;
  };
  std::vector<Press> presses;
  bool ctrl_down = false;
  std::vector<bool> click_under_ctrl;
  for (const core::Json& e : game.history()) {
    const std::string name = e["event"].get<std::string>();
    if (name == "key_press") {
      keys.push_back(e["keysym"].get<std::string>());
      if (keys.back() == "Control_L") ctrl_down = true;
    } else if (name == "key_release" && e["keysym"] == "Control_L") {
      ctrl_down = false;
    } else if (name == "button_press" && e["button"] == 1) {
      presses.push_back({e["server_time"].get<long long>(), 0, e["x"].get<int>(), e["y"].get<int>(), 0, 0, 0});
      click_under_ctrl.push_back(ctrl_down);
    } else if (name == "motion" && !presses.empty() && presses.back().up == 0) {
      ++presses.back().motions;
    } else if (name == "button_release" && e["button"] == 1 && !presses.empty()) {
      presses.back().up = e["server_time"].get<long long>();
      presses.back().end_x = e["x"].get<int>();
      presses.back().end_y = e["y"].get<int>();
    }
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"x", "i", "Control_L", "Control_L", "i", "5"}));
  ASSERT_EQ(presses.size(), 4u) << "two Ctrl+clicks, each followed by a drag";
  for (const int click : {0, 2}) {
    EXPECT_TRUE(click_under_ctrl[click]) << "click " << click;
    EXPECT_EQ(presses[click].x, 1315) << "the first fish, pockets (2, 0)";
    EXPECT_EQ(presses[click].y, 151);
  }
  for (const int drag : {1, 3}) {
    EXPECT_EQ(presses[drag].x, 1315);
    EXPECT_GE(presses[drag].up - presses[drag].down, 250) << "drag " << drag;
    EXPECT_EQ(presses[drag].motions, 12) << "drag " << drag;
    EXPECT_EQ(presses[drag].end_y, 581);
  }
  EXPECT_EQ(presses[1].end_x, 309) << "the first free backpack cell (1, 0)";
  EXPECT_EQ(presses[3].end_x, 357) << "then the second, (2, 0)";
}

}  // namespace
