// The chores against the simulated game under Xvfb: the real input object, XTest and the X11
// grabber, a picture with a red food chip, an offer prompt and the trap strip, painted at the
// window's size. The test gives `now` and renews the heartbeat as the engine loop would; the
// game's input log shows what arrived.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "core/clock.h"
#include "core/json.h"
#include "core/log.h"
#include "engine/input/windows_input.h"
#include "platform/screen_grabber.h"
#include "scene/scene.h"
#include "support/recording_channel.h"
#include "support/test_env.h"
#include "tasks/needs_care.h"
#include "tasks/offer_guard.h"
#include "tasks/trap_game.h"
#include "x11_harness.h"

namespace {

using test_support::XvfbDisplay;
using x11_test::SimGame;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

class ChoresX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    QF_REQUIRE_XVFB();
    scene::Scene s;
    s.food_chip = scene::ChipLook::low;
    s.water_chip = scene::ChipLook::normal;
    s.offer.emplace();
    s.trap = scene::TrapStrip{};
    s.noise_sigma = 3.0;
    s.window = {kWidth, kHeight};
    const std::string png = (folder.path() / "chores.png").string();
    cv::imwrite(png, scene::paint(s));
    xvfb = std::make_unique<XvfbDisplay>(1920, 1080);
    platform = std::make_unique<x11_test::RealPlatform>(xvfb->name());
    game = std::make_unique<SimGame>(
        xvfb->name(), SimGame::Options{.x = 100, .y = 50, .width = kWidth, .height = kHeight, .image = png});
    screen = platform::make_screen_grabber(xvfb->display());
    input = std::make_unique<engine::WindowsInput>(platform->user(), platform->kernel(), clock, log);
    channel.gate().set();
    input->set_control_gate(&channel);
    beat();
    ASSERT_EQ(input->hwnd.load(), game->window());
    box = *input->capture_box(input->hwnd);
  }

  void TearDown() override {
    input.reset();
    game.reset();
  }

  // What the engine loop does at the head of every step.
  void beat() {
    input->tick = clock.now();
    input->hwnd = input->game_window();
  }

  // The game's logged events of that name that arrive within `seconds` (every event read on the
  // way stays in the game's history).
  std::vector<core::Json> collect(const std::string& name, double seconds) {
    std::vector<core::Json> out;
    while (auto e = game->wait_event(name, seconds)) out.push_back(*e);
    return out;
  }
  int seen(const std::string& name) const {
    int n = 0;
    for (const auto& e : game->history()) n += e["event"] == name;
    return n;
  }

  test_support::TempFolder folder{"qf-chores"};
  core::SteadyClock clock;
  core::Logger log{"engine"};
  test_support::RecordingChannel channel;
  std::unique_ptr<XvfbDisplay> xvfb;
  std::unique_ptr<x11_test::RealPlatform> platform;
  std::unique_ptr<SimGame> game;
  std::unique_ptr<platform::ScreenGrabber> screen;
  std::unique_ptr<engine::WindowsInput> input;
  platform::Box box;
};

TEST_F(ChoresX11, NeedsPressesOneAfterARedChipConfirmedTwice) {
  tasks::NeedsCare care(core::Json{{"enabled", true}}, &channel, log);
  EXPECT_FALSE(care.tick(*screen, box, *input, 0.0, "cast"));
  beat();
  EXPECT_TRUE(care.tick(*screen, box, *input, 5.0, "cast"));
  const auto keys = collect("key_press", 1.0);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0]["keysym"], "1");
  EXPECT_EQ(seen("key_release"), 1);
}

TEST_F(ChoresX11, OfferGuardTapsNForAPrompt) {
  tasks::OfferGuard guard(true, &channel);
  EXPECT_FALSE(guard.tick(*screen, box, *input, 0.0));
  beat();
  EXPECT_TRUE(guard.tick(*screen, box, *input, 0.15));
  const auto keys = collect("key_press", 1.0);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0]["keysym"], "n");
  EXPECT_EQ(seen("key_release"), 1);
  EXPECT_EQ(channel.names(), std::vector<std::string>{"offer_declined"});
}

TEST_F(ChoresX11, TrapClicksThroughItsWholeBudget) {
  tasks::TrapGame trap(true, &channel, clock);
  const double start = clock.now();
  EXPECT_FALSE(trap.tick(*screen, box, *input, 0.0, "cast"));
  EXPECT_TRUE(trap.tick(*screen, box, *input, 0.03, "cast"));
  EXPECT_LT(clock.now() - start, 1.0);
  EXPECT_FALSE(input->held());

  // Pair the game's presses with their releases in order (server milliseconds); reading the
  // presses reads every event after them, so the history holds all the releases.
  std::vector<long long> presses, releases;
  for (const auto& e : collect("button_press", 0.5)) presses.push_back(e["server_time"].get<long long>());
  for (const auto& e : game->history())
    if (e["event"] == "button_release") releases.push_back(e["server_time"].get<long long>());
  EXPECT_EQ(seen("key_press"), 0);
  ASSERT_GE(presses.size(), 3u);
  ASSERT_EQ(releases.size(), presses.size()) << "nothing stays held";
  EXPECT_LE(presses.back() - presses.front(), 800);
  EXPECT_GT(presses.back() - presses.front(), 500) << "a press made after the heartbeat limit";
  for (std::size_t i = 0; i < presses.size(); ++i) {
    const long long held = releases[i] - presses[i];
    EXPECT_GE(held, 34) << "press " << i;
    EXPECT_LE(held, 60) << "press " << i;
    if (i > 0) EXPECT_GT(presses[i] - releases[i - 1], 219) << "press " << i;
  }
  EXPECT_EQ(channel.names().size(), presses.size());
}

}  // namespace
