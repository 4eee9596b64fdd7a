// The same desktop answers under a real EWMH window manager (matchbox), which reparents windows
// and publishes the active window: the foreground is the client window, never the frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/foreground.h"
#include "core/clock.h"
#include "core/log.h"
#include "engine/input/windows_input.h"
#include "platform/vk_codes.h"
#include "platform/x11/x_resource.h"
#include "support/fake_input_gate.h"
#include "x11_harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr const char* kManager = "/usr/bin/matchbox-window-manager";

// Whether a manager has published its check window on the root.
bool manager_running(const std::string& display) {
  const platform::x11::UniqueDisplay connection(XOpenDisplay(display.c_str()));
  if (!connection) return false;
  Display* d = connection.get();
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False, XA_WINDOW,
                     &type, &format, &count, &remaining, &data);
  const platform::x11::XMemory<unsigned char> owned(data);
  return data && count == 1;
}

TEST(X11WindowManager, ActiveClientWindowIsTheForeground) {
  QF_REQUIRE_XVFB();
  if (access(kManager, X_OK) != 0) GTEST_SKIP() << "matchbox-window-manager is not installed";
  test_support::XvfbDisplay xvfb(1920, 1080);
  test_support::ChildProcess manager(
      {.argv = {kManager, "-use_titlebar", "no"}, .env = {{"DISPLAY", xvfb.name()}}, .quiet_stderr = true});
  ASSERT_TRUE(test_support::wait_until([&] { return manager_running(xvfb.name()); }, 10.0));

  x11_test::RealPlatform platform(xvfb.name());
  const app::DesktopSession session{*platform.desktop, *platform.processes, {}};
  x11_test::SimGame game(xvfb.name(), {.x = 100, .y = 50, .width = 960, .height = 540});
  ASSERT_TRUE(test_support::wait_until([&] { return platform.desktop->foreground_window() == game.window(); }, 5.0));
  EXPECT_EQ(platform.desktop->window_pid(game.window()), game.pid());
  EXPECT_TRUE(app::control_foreground(session));
  EXPECT_TRUE(app::game_foreground(session));

  core::SteadyClock clock;
  core::Logger log{"engine"};
  test_support::FlagGate gate;
  engine::WindowsInput input(platform.user(), platform.kernel(), clock, log);
  input.set_control_gate(&gate);
  input.tick = clock.now();
  input.hwnd = input.game_window();
  ASSERT_EQ(input.hwnd.load(), game.window());
  const auto box = input.capture_box(input.hwnd);
  ASSERT_TRUE(box);
  EXPECT_EQ(box, platform.desktop->client_box(game.window()));
  ASSERT_TRUE(input.tap_key(platform::vk::kR));
  ASSERT_TRUE(game.wait_event("key_press"));

  x11_test::SimGameCopy copy("plain_program");
  x11_test::SimGame other(xvfb.name(), {.program = copy.path()});
  ASSERT_TRUE(test_support::wait_until([&] { return platform.desktop->foreground_window() == other.window(); }, 5.0));
  EXPECT_FALSE(app::control_foreground(session));
  EXPECT_EQ(input.game_window(), 0u);
}

}  // namespace
