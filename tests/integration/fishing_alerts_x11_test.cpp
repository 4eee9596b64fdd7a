// The fish-loss watcher as the worker runs it, on a private Xvfb: the simulated game shows a loss
// message in its lower-left area; the engine's ticks sample it with the real grabber, the reader
// reads it with Tesseract, and the worker's bridge writes exactly one "fish_loss" line to the GUI.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "app/channel_stream.h"
#include "app/gui_bridge.h"
#include "core/clock.h"
#include "core/json.h"
#include "platform/loopback_socket.h"
#include "platform/screen_grabber.h"
#include "scene/scene.h"
#include "support/test_env.h"
#include "tasks/fishing_alerts.h"
#include "x11_harness.h"

namespace {

using test_support::XvfbDisplay;
using x11_test::SimGame;

// Every line the GUI end has received until the worker end falls silent for `quiet` seconds.
std::vector<std::string> gui_lines(platform::Socket& gui_end, double quiet) {
  gui_end.set_timeout(quiet);
  std::string text;
  char buffer[4096];
  try {
    for (;;) {
      const std::size_t got = gui_end.recv_some(buffer, sizeof buffer);
      if (got == 0) break;
      text.append(buffer, got);
    }
  } catch (const std::exception&) {
    // the time-out: nothing more is coming
  }
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

TEST(FishingAlertsX11, ALossMessageOnScreenReachesTheGuiOnce) {
  QF_REQUIRE_XVFB();
  XvfbDisplay xvfb(1920, 1080);
  test_support::TempFolder folder("qf-fish-loss");
  const platform::Box box{100, 50, 1280, 720};
  scene::Scene painted;
  painted.loss_message = "Рыба сорвалась";
  painted.noise_sigma = 4.0;
  painted.window = {box.width, box.height};
  const std::string picture = (folder.path() / "loss.png").string();
  ASSERT_TRUE(cv::imwrite(picture, scene::paint(painted)));
  SimGame game(xvfb.name(), {.x = box.left, .y = box.top, .width = box.width, .height = box.height, .image = picture});

  auto [worker_socket, gui_end] = platform::Socket::pair();
  auto worker_end = std::make_shared<platform::Socket>(std::move(worker_socket));
  app::GuiBridge bridge(app::socket_line_reader(worker_end), std::make_unique<app::LineWriter>(worker_end, "\r\n"));
  bridge.set_observe_alerts(true);
  core::SteadyClock& clock = core::SteadyClock::instance();
  {
    tasks::FishingAlerts alerts(bridge, clock);
    std::atomic<double> reported_at{0.0};
    // As the side-task host does: every event passes the watcher first, on the emitting thread.
    bridge.set_observer([&](const std::string& event, const core::Json& values) {
      alerts.observe(event, values);
      if (event == "fish_loss") reported_at = clock.now();
    });
    auto screen = platform::make_screen_grabber(xvfb.display());
    alerts.observe("outcome", {{"outcome", "reel_observed"}});
    const double start = clock.now();
    // The engine's steps every 0.2 s, until 3 s after the report (or 10 s without one).
    while (clock.now() < (reported_at > 0.0 ? reported_at + 3.0 : start + 10.0)) {
      alerts.tick(*screen, box, clock.now(), "unknown");
      clock.sleep(0.2);
    }
    ASSERT_GT(reported_at, 0.0);
    EXPECT_LE(reported_at - start, 5.0);
    EXPECT_FALSE(alerts.armed());
    EXPECT_FALSE(alerts.unavailable());
    bridge.set_observer({});
  }
  const std::vector<std::string> lines = gui_lines(gui_end, 0.5);
  EXPECT_EQ(lines, std::vector<std::string>{R"({"event": "fish_loss", "reason": "game_loss_message"})"});
}

}  // namespace
