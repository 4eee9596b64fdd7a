// The program's side-task host owns two threads once it runs: the scene watcher's (started by the
// first step, grabbing the display on its own) and the fish-loss reader (started by the first
// sample, recognising with Tesseract). Dropping the host must stop and join both, promptly, every
// time: a thread left behind would outlive the bridge it reports through.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/json.h"
#include "scene/scene.h"
#include "support/xvfb.h"
#include "tasks/chore_rig.h"
#include "tasks/make_local_extensions.h"
#include "vision/assets.h"

namespace {

// Threads of this process, counted from /proc.
int thread_count() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST(LocalExtensionsX11, AHostWithBothWatchersRunningIsDroppedWithoutLeavingAThread) {
  QF_REQUIRE_XVFB();
  test_support::XvfbDisplay xvfb(1920, 1080);
  ASSERT_EQ(setenv("DISPLAY", xvfb.name().c_str(), 1), 0);  // the scene watcher's own grabber
  scene::Scene painted;
  painted.loss_message = "Рыба сорвалась";
  // The first round also brings up the process's shared worker pools (image operations, the
  // recogniser's), which stay; every later round must end where it began.
  int before = 0;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    if (round == 1) before = thread_count();
    tasks_test::ChoreRig rig;
    rig.channel.alerts = true;
    rig.screen.set_screen(scene::paint(painted));
    auto host = tasks::make_local_extensions(core::Json::object(), rig.channel, core::Json{{"scene_guard", true}},
                                             tasks::TaskServices{rig.clock, rig.log, vision::assets_dir()});
    const double now = rig.clock.now();
    host->tick(rig.screen, tasks_test::kReferenceBox, rig.input, now, "reel");           // arms the loss watcher
    host->tick(rig.screen, tasks_test::kReferenceBox, rig.input, now + 1.0, "unknown");  // its first sample
    // A round that ends while the reader still recognises and the watcher waits for its period.
    if (round > 0) {
      ASSERT_TRUE(test_support::wait_until([&] { return thread_count() >= before + 2; }, 10.0))
          << thread_count() << " threads, " << before << " before the host";
    }
    const auto dropping = std::chrono::steady_clock::now();
    host.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - dropping, std::chrono::seconds(5));
    if (round > 0) {
      EXPECT_EQ(thread_count(), before);
    }
  }
}

}  // namespace
