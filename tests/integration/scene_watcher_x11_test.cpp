// The scene watcher with the real grabber and the steady clock on a private Xvfb: the simulated
// game shows the fishing spot; a second game window with another place then covers it at the same
// place, and the change is reported once, after the hold of three seconds.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "core/clock.h"
#include "core/log.h"
#include "core/threads.h"
#include "platform/screen_grabber.h"
#include "support/test_env.h"
#include "unit/vision/scene_change_frames.h"
#include "vision/scene_watcher.h"
#include "x11_harness.h"

namespace {

using test_support::XvfbDisplay;
using x11_test::SimGame;

TEST(SceneWatcherX11, ASceneSwappedUnderTheWatcherIsReportedOnceAfterTheHold) {
  QF_REQUIRE_XVFB();
  XvfbDisplay xvfb(1920, 1080);
  test_support::TempFolder folder("qf-scene-watch");
  const std::string spot = (folder.path() / "spot.png").string();
  const std::string other = (folder.path() / "other.png").string();
  ASSERT_TRUE(cv::imwrite(spot, scene_frames::as_client(scene_frames::fishing_spot(), {1280, 720})));
  ASSERT_TRUE(cv::imwrite(other, scene_frames::as_client(scene_frames::other_place(), {1280, 720})));
  const platform::Box box{100, 50, 1280, 720};
  SimGame first(xvfb.name(), {.x = box.left, .y = box.top, .width = box.width, .height = box.height, .image = spot});

  core::SteadyClock& clock = core::SteadyClock::instance();
  core::Logger log("engine");
  auto sink = std::make_shared<core::MemorySink>();
  log.add_sink(sink);
  std::mutex mutex;
  std::vector<std::pair<double, double>> changes;  // (time, score)
  core::Event failed;
  const platform::DisplayOptions display = xvfb.display();
  vision::SceneWatcher watcher(true,
                               [&](double score) {
                                 std::lock_guard lock(mutex);
                                 changes.emplace_back(clock.now(), score);
                               },
                               {.clock = clock,
                                .log = log,
                                .make_grabber = [display] { return platform::make_screen_grabber(display); },
                                .on_failure = [&] { failed.set(); }});
  // The engine's steps, every 0.1 s.
  const auto steps_until = [&](double end) {
    while (clock.now() < end) {
      watcher.update(box, clock.now());
      clock.sleep(0.1);
    }
  };
  steps_until(clock.now() + 2.5);
  SimGame second(xvfb.name(), {.x = box.left, .y = box.top, .width = box.width, .height = box.height, .image = other});
  const double swapped = clock.now();
  steps_until(swapped + 7.0);

  EXPECT_FALSE(failed.is_set()) << (sink->messages().empty() ? "" : sink->messages()[0]);
  std::lock_guard lock(mutex);
  ASSERT_EQ(changes.size(), 1u);
  const auto [at, score] = changes[0];
  EXPECT_GE(at - swapped, 3.0);
  EXPECT_LE(at - swapped, 5.0);
  EXPECT_GE(score, 20.0);
  EXPECT_EQ(score, vision::reported_score(score)) << "one decimal";
}

}  // namespace
