// ng_sim_gameprocess --play under a private Xvfb, driven through XTest as the engine drives it:
// the window shows exactly the picture --render paints, a click starts the cast and the rings
// move, a click on the green ring casts, the R key locks the line, each input line precedes the
// game events it caused, the first frame of each state is saved, and closing the window ends it.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core/json.h"
#include "core/pyjson.h"
#include "platform/input_injector.h"
#include "platform/screen_grabber.h"
#include "sim_game_log.h"
#include "support/test_env.h"
#include "support/x_display.h"
#include "support/xvfb.h"

#include <X11/Xlib.h>

namespace {

using core::Json;
using test_support::ChildProcess;
using GameLog = x11_test::SimGameLog;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// The window options shared by the still picture and the game.
std::vector<std::string> look_options() {
  return {"--width", std::to_string(kWidth), "--height", std::to_string(kHeight), "--seed", "4", "--distractors", "6"};
}

cv::Mat grab_bgr(platform::ScreenGrabber& grabber) {
  cv::Mat bgr;
  cv::cvtColor(grabber.grab({0, 0, kWidth, kHeight}), bgr, cv::COLOR_BGRA2BGR);
  return bgr;
}

void click(platform::InputInjector& injector) {
  ASSERT_TRUE(injector.mouse_button(platform::MouseButton::left, true));
  ASSERT_TRUE(injector.mouse_button(platform::MouseButton::left, false));
}

void close_window(const std::string& display, unsigned long window) {
  const platform::x11::UniqueDisplay connection = test_support::open_display(display);
  Display* d = connection.get();
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, False, NoEventMask, &e);
  XSync(d, False);
}

int run_to_end(std::vector<std::string> argv) {
  argv.insert(argv.begin(), QF_SIMGAME_PATH);
  ChildProcess::Options options;
  options.argv = std::move(argv);
  options.quiet_stderr = true;
  ChildProcess still(std::move(options));
  return still.wait_exit(20.0).value_or(-1);
}

TEST(SimGamePlay, ShowsThePaintedGameAndPlaysItWithRealInput) {
  QF_REQUIRE_XVFB();
  test_support::TempFolder folder("qf-simgame-play");
  const std::string still = (folder.path() / "ready.png").string();
  const std::filesystem::path shots = folder.path() / "shots";
  std::vector<std::string> render = {"--render", "ready", "--out", still};
  for (const std::string& o : look_options()) render.push_back(o);
  ASSERT_EQ(run_to_end(render), 0);
  EXPECT_EQ(run_to_end({"--render", "fishing", "--out", still}), 2);

  test_support::XvfbDisplay xvfb(1920, 1080);
  ChildProcess::Options options;
  options.capture_stdout = true;
  std::vector<std::string>& argv = options.argv;
  argv = {QF_SIMGAME_PATH, "--play", "--display", xvfb.name(), "--focus", "--screenshots", shots.string(),
          // The ring stays green for 2.5 s, so that the second click needs no timing.
          "--ring-speed", "20", "--cast-tolerance", "30"};
  for (const std::string& o : look_options()) argv.push_back(o);
  ChildProcess game(std::move(options));
  GameLog log(game);
  const auto ready = log.until("ready");
  ASSERT_TRUE(ready);

  // Without noise the window shows exactly the still picture of the same options.
  auto grabber = platform::make_screen_grabber(xvfb.display());
  EXPECT_EQ(cv::norm(grab_bgr(*grabber), cv::imread(still), cv::NORM_INF), 0.0);

  // A click at the aim dot starts the cast; the game's events follow the button line.
  auto injector = platform::make_input_injector(xvfb.display());
  ASSERT_TRUE(injector->set_cursor_pos(640, 357));
  std::size_t from = log.size();
  click(*injector);
  ASSERT_TRUE(log.until("state", "cast_power"));
  EXPECT_EQ(log.names(from),
            (std::vector<std::string>{"button_press", "state:water", "button_release", "state:cast_power"}));

  // The coloured ring grows from frame to frame.
  const cv::Mat first = grab_bgr(*grabber);
  EXPECT_TRUE(test_support::wait_until([&] { return cv::norm(grab_bgr(*grabber), first, cv::NORM_INF) > 0; }, 2.0));

  from = log.size();
  click(*injector);
  const auto cast = log.until("cast");
  ASSERT_TRUE(cast);
  EXPECT_EQ((*cast)["good"], true);
  ASSERT_TRUE(log.until("state", "waiting"));

  // The R key (scan code 0x13) locks the line.
  from = log.size();
  ASSERT_TRUE(injector->send_key({0, 0x13, platform::kKeyScanCode}));
  ASSERT_TRUE(injector->send_key({0, 0x13, platform::kKeyScanCode | platform::kKeyUp}));
  ASSERT_TRUE(log.until("line_lock"));
  EXPECT_EQ(log.names(from), (std::vector<std::string>{"key_press", "line_lock"}));

  close_window(xvfb.name(), (*ready)["window"].get<unsigned long>());
  EXPECT_EQ(game.wait_exit(10.0), 0);
  for (const char* state : {"ready", "water", "cast_power", "waiting"}) {
    const cv::Mat shot = cv::imread((shots / (std::string(state) + ".png")).string());
    EXPECT_EQ(shot.size(), cv::Size(kWidth, kHeight)) << state;
  }
  EXPECT_EQ(cv::norm(cv::imread((shots / "ready.png").string()), cv::imread(still), cv::NORM_INF), 0.0);
}

}  // namespace
