// The input object against fake platform services: guard, presses, taps, clicks, wheel, the
// watchdog's release rules and the game window cache. The watchdog thread is not started; each
// test drives watchdog_pass() with a fake clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include "core/clock.h"
#include "core/errors.h"
#include "core/log.h"
#include "engine/input/windows_input.h"
#include "support/fake_desktop.h"
#include "support/fake_input_gate.h"
#include "support/fake_input_injector.h"
#include "support/fake_key_state.h"
#include "support/fake_processes.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr platform::WindowId kGame = 0x400001;
constexpr platform::WindowId kOther = 0x600001;
constexpr long kGamePid = 1234;
constexpr platform::Box kBox{100, 50, 960, 540};

class WindowsInputTest : public ::testing::Test {
 protected:
  WindowsInputTest() {
    log.add_sink(sink);
    desktop.add_window(kGame, kGamePid, kBox);
    desktop.add_window(kOther, 77, platform::Box{0, 0, 800, 600});
    processes.set_image(kGamePid, "NG_Client_GameProcess.exe");
    processes.set_image(77, "editor");
    desktop.set_foreground(kGame);
    input.set_control_gate(&gate);
    input.hwnd = kGame;
  }

  std::vector<std::string> messages() const { return sink->messages(); }

  test_support::FakeDesktop desktop;
  test_support::FakeInputInjector injector;
  test_support::FakeKeyState keys;
  test_support::FakeProcesses processes;
  core::FakeClock clock{100.0};
  core::Logger log{"engine"};
  std::shared_ptr<core::MemorySink> sink = std::make_shared<core::MemorySink>();
  test_support::FlagGate gate;
  engine::WindowsInput input{engine::UserAccess{desktop, injector, keys}, engine::KernelAccess{processes}, clock, log,
                             engine::WindowsInput::Options{false}};
};

TEST_F(WindowsInputTest, LeftButtonSendsOnlyChanges) {
  EXPECT_FALSE(input.set_left(false));
  EXPECT_TRUE(input.set_left(true));
  EXPECT_TRUE(input.set_left(true));
  EXPECT_THAT(injector.events(), ElementsAre("left down"));
}

TEST_F(WindowsInputTest, RefusedPressReleasesAHeldButton) {
  desktop.set_foreground(kOther);
  EXPECT_FALSE(input.press_for(0.05));
  EXPECT_THAT(injector.events(), IsEmpty());

  desktop.set_foreground(kGame);
  ASSERT_TRUE(input.set_left(true));
  gate.open = false;
  EXPECT_FALSE(input.set_left(true));
  EXPECT_THAT(injector.events(), ElementsAre("left down", "left up"));
  EXPECT_FALSE(input.held());
}

TEST_F(WindowsInputTest, GuardNeedsARecordedGameWindowInFront) {
  input.hwnd = 0;
  desktop.set_foreground(0);
  EXPECT_FALSE(input.tap_key(82));
  EXPECT_FALSE(input.press_for(0.05));
  EXPECT_THAT(injector.events(), IsEmpty());
}

TEST_F(WindowsInputTest, TimedPressIsReleasedAtItsDeadline) {
  ASSERT_TRUE(input.press_for(0.05));
  clock.advance(0.04);
  input.watchdog_pass();
  EXPECT_TRUE(input.held());
  clock.advance(0.01);
  input.watchdog_pass();
  EXPECT_FALSE(input.held());
  EXPECT_THAT(injector.events(), ElementsAre("left down", "left up"));
}

TEST_F(WindowsInputTest, HoldingAgainCancelsTheDeadline) {
  ASSERT_TRUE(input.press_for(0.05));
  ASSERT_TRUE(input.set_left(true));
  clock.advance(0.2);
  input.tick = clock.now();
  input.watchdog_pass();
  EXPECT_TRUE(input.held());
}

TEST_F(WindowsInputTest, TapIsHeldUntilTheWatchdogReleasesIt) {
  EXPECT_TRUE(input.tap_key(82));
  EXPECT_FALSE(input.tap_key(82));
  clock.advance(0.079);
  input.watchdog_pass();
  EXPECT_THAT(injector.events(), ElementsAre("key 0x13 flags=0x0008"));
  clock.advance(0.001);
  input.watchdog_pass();
  EXPECT_TRUE(input.tap_key(82));
  EXPECT_THAT(injector.events(),
              ElementsAre("key 0x13 flags=0x0008", "key 0x13 flags=0x000a", "key 0x13 flags=0x0008"));
}

TEST_F(WindowsInputTest, RejectedKeyDownIsLoggedAndNotRecorded) {
  EXPECT_FALSE(input.tap_key(0xFF));  // no scan code
  EXPECT_FALSE(input.tap_key(69));    // E: a key the worker never presses
  injector.set_key_result(false);
  EXPECT_FALSE(input.tap_key(82));
  injector.set_key_result(true);
  EXPECT_TRUE(input.tap_key(82));  // nothing was recorded, so the key is free
  EXPECT_THAT(messages(), ElementsAre("KEY_DOWN_REJECTED vk=255 scan=0", "KEY_DOWN_REJECTED vk=69 scan=0",
                                      "KEY_DOWN_REJECTED vk=82 scan=19"));
}

TEST_F(WindowsInputTest, RejectedKeyUpIsLoggedAndTheKeyForgotten) {
  ASSERT_TRUE(input.tap_key(82));
  injector.set_key_result(false);
  input.release_keys();
  EXPECT_THAT(messages(), ElementsAre("KEY_UP_REJECTED vk=82 scan=19"));
  injector.set_key_result(true);
  EXPECT_TRUE(input.tap_key(82));
}

TEST_F(WindowsInputTest, ReleaseKeysTakesDueKeysInPressOrder) {
  ASSERT_TRUE(input.tap_key(82, 0.08));  // R
  ASSERT_TRUE(input.tap_key(78, 0.02));  // N
  ASSERT_TRUE(input.tap_key(49, 0.2));   // 1
  injector.clear();
  input.release_keys(clock.now() + 0.08);
  EXPECT_THAT(injector.events(), ElementsAre("key 0x13 flags=0x000a", "key 0x31 flags=0x000a"));
  input.release_keys();
  EXPECT_THAT(injector.events(),
              ElementsAre("key 0x13 flags=0x000a", "key 0x31 flags=0x000a", "key 0x02 flags=0x000a"));
}

TEST_F(WindowsInputTest, StaleHeartbeatReleasesAtTheNextPass) {
  input.tick = clock.now() - 0.6;
  ASSERT_TRUE(input.tap_key(82));
  ASSERT_TRUE(input.set_left(true));
  input.watchdog_pass();
  EXPECT_FALSE(input.held());
  EXPECT_THAT(injector.events(), ElementsAre("key 0x13 flags=0x0008", "left down", "left up", "key 0x13 flags=0x000a"));
}

TEST_F(WindowsInputTest, FocusLossAndShutGateReleaseEverything) {
  for (int rule = 0; rule < 2; ++rule) {
    SCOPED_TRACE(rule == 0 ? "focus" : "gate");
    desktop.set_foreground(kGame);
    gate.open = true;
    injector.clear();
    ASSERT_TRUE(input.set_left(true));
    ASSERT_TRUE(input.tap_key(82, 10.0));
    if (rule == 0) desktop.set_foreground(kOther);
    else gate.open = false;
    input.watchdog_pass();
    EXPECT_THAT(injector.events(),
                ElementsAre("left down", "key 0x13 flags=0x0008", "left up", "key 0x13 flags=0x000a"));
  }
}

TEST_F(WindowsInputTest, EmergencyKeyClosesUnlessItIsAToggleKey) {
  keys.press(119);
  input.set_toggle_keys({17, 119});
  input.watchdog_pass();
  EXPECT_FALSE(input.done.is_set());

  input.set_toggle_keys({90});
  ASSERT_TRUE(input.set_left(true));
  ASSERT_TRUE(input.tap_key(82, 10.0));
  input.watchdog_pass();
  EXPECT_TRUE(input.done.is_set());
  EXPECT_THAT(injector.events(), ElementsAre("left down", "key 0x13 flags=0x0008", "left up", "key 0x13 flags=0x000a"));
}

TEST_F(WindowsInputTest, ClosedObjectRefusesEveryPress) {
  input.close();
  injector.clear();
  EXPECT_FALSE(input.set_left(true));
  EXPECT_FALSE(input.press_for(0.05));
  EXPECT_FALSE(input.tap_key(82));
  EXPECT_FALSE(input.wheel_toward_user(-120));
  EXPECT_FALSE(input.click_result({5, 2}, kBox));
  EXPECT_THAT(injector.events(), IsEmpty());
  EXPECT_TRUE(input.done.is_set());
}

TEST_F(WindowsInputTest, ClickLandsOnTheMappedPoint) {
  ASSERT_TRUE(input.click_result({5, 2}, kBox));
  ASSERT_TRUE(input.click_result({7, 0}, kBox));
  EXPECT_THAT(injector.events(), ElementsAre("cursor 102,51", "left down", "left up", "cursor 104,50", "left down"));
  clock.advance(0.05);
  input.watchdog_pass();
  EXPECT_FALSE(input.held());
}

TEST_F(WindowsInputTest, ClickRefusesPointsOutsideTheFrameAndChangedBoxes) {
  const struct {
    engine::ReferencePoint point;
    std::optional<platform::Box> box;
  } refused[] = {
      {{1920, 10}, kBox},
      {{10, -1}, kBox},
      {{10, 1080}, kBox},
      {{10, 10}, platform::Box{101, 50, 960, 540}},
      {{10, 10}, platform::Box{100, 51, 960, 540}},
      {{10, 10}, platform::Box{100, 50, 961, 540}},
      {{10, 10}, platform::Box{100, 50, 960, 541}},
      {{10, 10}, std::nullopt},
  };
  for (const auto& c : refused) EXPECT_FALSE(input.click_result(c.point, c.box)) << c.point.x << "," << c.point.y;
  EXPECT_THAT(injector.events(), IsEmpty());
}

TEST_F(WindowsInputTest, FailedCursorPlacementLeavesTheButtonReleased) {
  ASSERT_TRUE(input.set_left(true));
  injector.set_cursor_result(false);
  EXPECT_FALSE(input.click_result({5, 2}, kBox));
  EXPECT_THAT(injector.events(), ElementsAre("left down", "left up"));
}

TEST_F(WindowsInputTest, WheelTakesDeltasFromMinus120ToMinus1) {
  EXPECT_TRUE(input.wheel_toward_user(-1));
  EXPECT_TRUE(input.wheel_toward_user());
  EXPECT_THAT(injector.events(), ElementsAre("wheel 0xffffffff", "wheel 0xffffff88"));
  for (int bad : {0, -121, 1}) {
    try {
      input.wheel_toward_user(bad);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const core::CodedError& e) {
      EXPECT_STREQ(e.what(), "hook_wheel_delta must be an integer between -120 and -1");
    }
  }
  gate.open = false;
  EXPECT_FALSE(input.wheel_toward_user(5));
  EXPECT_EQ(injector.events().size(), 2u);
}

TEST_F(WindowsInputTest, GameWindowIsLookedUpOncePerWindowAndProcess) {
  EXPECT_EQ(input.game_window(), kGame);
  EXPECT_EQ(input.game_window(), kGame);
  EXPECT_EQ(processes.queries(), 1);

  desktop.add_window(kGame, 999);  // the game restarted under a new process
  processes.set_image(999, "ng_launcher.exe");
  EXPECT_EQ(input.game_window(), 0u);
  EXPECT_EQ(processes.queries(), 2);

  desktop.set_foreground(0);
  EXPECT_EQ(input.game_window(), 0u);
  EXPECT_EQ(processes.queries(), 2);
}

TEST_F(WindowsInputTest, UnreadableOwnerStaysNotTheGame) {
  desktop.add_window(0x700001, 555);
  desktop.set_foreground(0x700001);
  EXPECT_EQ(input.game_window(), 0u);
  processes.set_image(555, "ng_gameprocess.exe");
  EXPECT_EQ(input.game_window(), 0u);
  EXPECT_EQ(processes.queries(), 1);
}

TEST_F(WindowsInputTest, CaptureBoxNeedsAtLeast640x360) {
  const struct {
    platform::Box box;
    bool kept;
  } cases[] = {
      {{10, 20, 640, 360}, true},
      {{10, 20, 639, 360}, false},
      {{10, 20, 640, 359}, false},
      {{-1280, -40, 1280, 720}, true},
  };
  for (const auto& c : cases) {
    desktop.set_box(kGame, c.box);
    const auto box = input.capture_box(kGame);
    EXPECT_EQ(box.has_value(), c.kept) << c.box.width << "x" << c.box.height;
    if (c.kept) {
      EXPECT_EQ(*box, c.box);
    }
  }
  desktop.set_box(kGame, std::nullopt);
  EXPECT_FALSE(input.capture_box(kGame));
  EXPECT_FALSE(input.capture_box(0));
}

}  // namespace
