// The input object with the real X11 backends against the simulated game: clicks, key taps, the
// wheel, the watchdog's release rules and the emergency key, and the key state backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/clock.h"
#include "core/log.h"
#include "core/threads.h"
#include "engine/input/keyboard_input.h"
#include "engine/input/windows_input.h"
#include "platform/vk_codes.h"
#include "support/fake_input_gate.h"
#include "support/x_display.h"
#include "x11_harness.h"

namespace {

using test_support::XvfbDisplay;
using x11_test::SimGame;

class X11InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QF_REQUIRE_XVFB();
    xvfb = std::make_unique<XvfbDisplay>(1920, 1080);
    platform = std::make_unique<x11_test::RealPlatform>(xvfb->name());
    game = std::make_unique<SimGame>(xvfb->name(), SimGame::Options{.x = 100, .y = 50, .width = 960, .height = 540});
    input = std::make_unique<engine::WindowsInput>(platform->user(), platform->kernel(), clock, log);
    input->set_control_gate(&gate);
    beat();
  }

  void TearDown() override {
    input.reset();
    game.reset();
  }

  // What the engine loop does at the start of every iteration.
  void beat() {
    input->tick = clock.now();
    input->hwnd = input->game_window();
  }

  // Puts the cursor over the game window and waits until the game has seen it there.
  void point_at_game() {
    ASSERT_TRUE(platform->injector->set_cursor_pos(500, 300));
    ASSERT_TRUE(game->wait_event("motion"));
  }

  core::SteadyClock clock;
  core::Logger log{"engine"};
  test_support::FlagGate gate;
  std::unique_ptr<XvfbDisplay> xvfb;
  std::unique_ptr<x11_test::RealPlatform> platform;
  std::unique_ptr<SimGame> game;
  std::unique_ptr<engine::WindowsInput> input;
};

TEST_F(X11InputTest, ClickLandsOnTheMappedClientPixel) {
  ASSERT_EQ(input->hwnd.load(), game->window());
  const auto box = input->capture_box(input->hwnd);
  ASSERT_EQ(box, (platform::Box{100, 50, 960, 540}));
  ASSERT_TRUE(input->click_result({5, 2}, box));
  const auto press = game->wait_event("button_press");
  ASSERT_TRUE(press);
  EXPECT_EQ((*press)["button"], 1);
  EXPECT_EQ((*press)["x"], 2);
  EXPECT_EQ((*press)["y"], 1);
  const auto release = game->wait_event("button_release");
  ASSERT_TRUE(release);
  const long long held_ms = (*release)["server_time"].get<long long>() - (*press)["server_time"].get<long long>();
  EXPECT_GE(held_ms, 49);
  EXPECT_LE(held_ms, 80);
}

TEST_F(X11InputTest, WheelStepReachesTheGameTowardTheUser) {
  point_at_game();
  ASSERT_TRUE(input->wheel_toward_user(-120));
  const auto wheel = game->wait_event("wheel");
  ASSERT_TRUE(wheel);
  EXPECT_EQ((*wheel)["direction"], "toward_user");
}

TEST_F(X11InputTest, RTapIsHeldForItsTapTime) {
  // Several taps, so that one late wake-up of a busy machine does not decide alone. Server time
  // stamps (whole milliseconds of the monotonic clock) measure the hold.
  std::vector<long long> held;
  for (int i = 0; i < 5; ++i) {
    beat();
    // The previous tap is forgotten right after its release went out.
    ASSERT_TRUE(test_support::wait_until([&] { return input->tap_key(platform::vk::kR); }, 2.0));
    const auto press = game->wait_event("key_press");
    const auto release = game->wait_event("key_release");
    ASSERT_TRUE(press && release);
    EXPECT_EQ((*press)["keysym"], "r");
    held.push_back((*release)["server_time"].get<long long>() - (*press)["server_time"].get<long long>());
  }
  std::sort(held.begin(), held.end());
  EXPECT_GE(held.front(), 80) << "released before its time";
  EXPECT_LE(held[2], 85) << "median of five taps";
}

TEST_F(X11InputTest, WatchdogReleasesAHoldOnFocusChange) {
  point_at_game();
  x11_test::PlainWindow other(xvfb->name(), 1500, 800, 100, 100);
  x11_test::set_focus(xvfb->name(), game->window());
  beat();
  ASSERT_TRUE(input->set_left(true));
  ASSERT_TRUE(game->wait_event("button_press"));
  x11_test::set_focus(xvfb->name(), other.id());
  ASSERT_TRUE(game->wait_event("button_release", 2.0));
  // The object records the release right after the server has taken it.
  EXPECT_TRUE(test_support::wait_until([&] { return !input->held(); }, 1.0));
}

TEST_F(X11InputTest, WatchdogReleasesAHoldWhenTheHeartbeatGoesStale) {
  point_at_game();
  input->tick = clock.now() - 0.4;
  const double pressed = clock.now();
  ASSERT_TRUE(input->set_left(true));
  ASSERT_TRUE(game->wait_event("button_release", 2.0));
  const double released = clock.now();
  EXPECT_GE(released - pressed, 0.09);  // the heartbeat was 0.4 s old: 0.1 s more to its limit
  EXPECT_LT(released - pressed, 0.5);
}

TEST_F(X11InputTest, WatchdogReleasesHoldAndKeysWhenTheGateShuts) {
  point_at_game();
  ASSERT_TRUE(input->set_left(true));
  ASSERT_TRUE(input->tap_key(platform::vk::kR, 30.0));
  ASSERT_TRUE(game->wait_event("key_press"));
  gate.open = false;
  ASSERT_TRUE(game->wait_event("button_release", 2.0));
  ASSERT_TRUE(game->wait_event("key_release", 2.0));
  EXPECT_FALSE(input->tap_key(platform::vk::kR));
}

TEST_F(X11InputTest, EmergencyKeyClosesTheInput) {
  point_at_game();
  ASSERT_TRUE(input->set_left(true));
  ASSERT_TRUE(game->wait_event("button_press"));
  auto user = platform::make_input_injector(xvfb->display());
  ASSERT_TRUE(engine::send_scan(*user, platform::map_virtual_key(platform::vk::kF8), true));
  EXPECT_TRUE(input->done.wait(2.0));
  ASSERT_TRUE(engine::send_scan(*user, platform::map_virtual_key(platform::vk::kF8), false));
  ASSERT_TRUE(game->wait_event("button_release", 2.0));
  EXPECT_FALSE(input->set_left(true));
}

// The key state and the injector of a private 640x480 display.
class X11KeyState : public ::testing::Test {
 protected:
  void SetUp() override {
    QF_REQUIRE_XVFB();
    xvfb = std::make_unique<XvfbDisplay>(640, 480);
    platform = std::make_unique<x11_test::RealPlatform>(xvfb->name());
  }

  std::unique_ptr<XvfbDisplay> xvfb;
  std::unique_ptr<x11_test::RealPlatform> platform;
};

TEST_F(X11KeyState, ReadsKeysByVirtualKeyAndButtonsByPointerMask) {
  platform::KeyState& keys = *platform->key_state;
  platform::InputInjector& injector = *platform->injector;

  ASSERT_TRUE(engine::send_scan(injector, 0xE01D, true));  // right Ctrl
  EXPECT_TRUE(keys.key_down(0x11));
  EXPECT_TRUE(keys.key_down(0xA3));
  EXPECT_FALSE(keys.key_down(0xA2));
  ASSERT_TRUE(engine::send_scan(injector, 0xE01D, false));
  EXPECT_FALSE(keys.key_down(0x11));

  ASSERT_TRUE(injector.mouse_button(platform::MouseButton::left, true));
  EXPECT_TRUE(keys.key_down(platform::vk::kLeftButton));
  EXPECT_FALSE(keys.key_down(platform::vk::kRightButton));
  EXPECT_FALSE(keys.key_down(platform::vk::kXButton1));
  ASSERT_TRUE(injector.mouse_button(platform::MouseButton::left, false));
  EXPECT_FALSE(keys.key_down(platform::vk::kLeftButton));

  // A scan code without a key is refused.
  EXPECT_FALSE(engine::send_scan(injector, 0x7F, true));
}

// A wait for a change ends on a key event or the wake, and otherwise lasts its timeout.
TEST_F(X11KeyState, WaitForChangeEndsOnAKeyOrTheWake) {
  platform::KeyState& keys = *platform->key_state;
  platform::InputInjector& injector = *platform->injector;
  const auto waited = [&](double timeout, core::Event& wake) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(keys.wait_for_change(timeout, wake));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  core::Event wake;
  EXPECT_FALSE(keys.key_down(0x11));

  keys.wait_for_change(0.0, wake);       // takes in what the set-up left
  EXPECT_GE(waited(0.05, wake), 0.04);  // nothing happens

  ASSERT_TRUE(engine::send_scan(injector, 0xE01D, true));  // arrives before the wait begins
  EXPECT_LT(waited(30.0, wake), 10.0);
  EXPECT_TRUE(keys.key_down(0x11));
  ASSERT_TRUE(engine::send_scan(injector, 0xE01D, false));
  EXPECT_FALSE(keys.key_down(0x11));

  std::thread waker([&] { wake.set(); });
  EXPECT_LT(waited(30.0, wake), 10.0);
  waker.join();
}

// The key state keeps up with the keyboard between its reads: a key held before the first read,
// presses while another client grabs the keyboard, and a keysym moved to another key.
TEST_F(X11KeyState, FollowsHeldKeysGrabbedKeyboardAndNewKeyMap) {
  platform::KeyState& keys = *platform->key_state;
  platform::InputInjector& injector = *platform->injector;
  constexpr std::uint32_t kScanB = 0x30, kScanC = 0x2E;

  ASSERT_TRUE(engine::send_scan(injector, kScanB, true));
  EXPECT_TRUE(keys.key_down('B'));

  const auto other = test_support::open_display(xvfb->name());
  Display* d = other.get();
  const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
  XMapWindow(d, window);
  XSync(d, False);
  ASSERT_EQ(XGrabKeyboard(d, window, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
  XSync(d, False);
  ASSERT_TRUE(engine::send_scan(injector, kScanB, false));
  EXPECT_FALSE(keys.key_down('B'));
  ASSERT_TRUE(engine::send_scan(injector, kScanC, true));
  EXPECT_TRUE(keys.key_down('C'));
  ASSERT_TRUE(engine::send_scan(injector, kScanC, false));
  EXPECT_FALSE(keys.key_down('C'));
  XUngrabKeyboard(d, CurrentTime);

  // B and C trade keys: the injector now presses C at the key that was B, and that key reads as C.
  const int b_keycode = XKeysymToKeycode(d, XK_b);
  const int c_keycode = XKeysymToKeycode(d, XK_c);
  ASSERT_NE(b_keycode, 0);
  ASSERT_NE(c_keycode, 0);
  KeySym b_syms[] = {XK_b, XK_B};
  KeySym c_syms[] = {XK_c, XK_C};
  XChangeKeyboardMapping(d, c_keycode, 2, b_syms, 1);
  XChangeKeyboardMapping(d, b_keycode, 2, c_syms, 1);
  XSync(d, False);
  ASSERT_TRUE(engine::send_scan(injector, kScanC, true));
  EXPECT_TRUE(keys.key_down('C'));
  EXPECT_FALSE(keys.key_down('B'));
  ASSERT_TRUE(engine::send_scan(injector, kScanC, false));
  EXPECT_FALSE(keys.key_down('C'));
}

}  // namespace
