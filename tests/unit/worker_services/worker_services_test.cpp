// The worker's composition root: the side-task host (the program's own, or the one a test hands
// in) is built at its start-up step and sees every event through the observer the start-up
// installs; the engine does not run without the parts built before it.
#include "worker_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/engine_context.h"
#include "core/json.h"
#include "support/error_code.h"
#include "support/recording_channel.h"
#include "support/side_task_host_double.h"

namespace {

using core::Json;
using test_support::error_code_of;

TEST(WorkerServices, HostIsBuiltAtItsStepAndSeesEveryEventThroughTheObserver) {
  test_support::RecordingChannel channel;
  test_support::SideTaskHostDouble* built = nullptr;
  program::WorkerParts parts;
  parts.side_tasks = [&](const Json& settings, core::RunChannel& given, const Json& config) {
    EXPECT_EQ(settings, (Json{{"rod", 2}}));
    EXPECT_EQ(&given, &channel);
    EXPECT_EQ(config, (Json{{"target_fps", 60}}));
    auto host = std::make_unique<test_support::SideTaskHostDouble>();
    built = host.get();
    return std::unique_ptr<engine::SideTasks>(std::move(host));
  };
  const app::WorkerServices services = program::worker_services(std::move(parts));
  ASSERT_TRUE(services.install && services.side_task_host && services.engine);
  EXPECT_EQ(built, nullptr) << "nothing is built before the start-up asks";

  const app::EventObserver observer = services.side_task_host(Json{{"rod", 2}}, channel, Json{{"target_fps", 60}});
  ASSERT_NE(built, nullptr);
  observer("state", Json{{"state", "active"}});
  observer("stopped", Json::object());
  ASSERT_EQ(built->observed.size(), 2u);
  EXPECT_EQ(built->observed[0], (std::pair<std::string, Json>{"state", Json{{"state", "active"}}}));
  EXPECT_EQ(built->observed[1].first, "stopped");
}

// A host that only tells when it is destroyed.
class EndingHost final : public engine::SideTasks {
 public:
  explicit EndingHost(bool& ended) : ended_(ended) {}
  ~EndingHost() override { ended_ = true; }
  bool tick(platform::ScreenGrabber&, const platform::Box&, engine::WindowsInput&, double, std::string_view) override {
    return false;
  }
  Json read_result(platform::ScreenGrabber&, const platform::Box&) override { return Json::object(); }
  void inventory_full() override {}
  bool bag_enabled() const override { return false; }
  void observe_event(const std::string&, const Json&) override {}

 private:
  bool& ended_;
};

TEST(WorkerServices, TheEndStepDestroysTheHostWhileTheServicesLive) {
  bool ended = false;
  program::WorkerParts parts;
  parts.side_tasks = [&](const Json&, core::RunChannel&, const Json&) {
    return std::unique_ptr<engine::SideTasks>(std::make_unique<EndingHost>(ended));
  };
  const app::WorkerServices services = program::worker_services(std::move(parts));
  ASSERT_TRUE(services.end_side_tasks);
  services.end_side_tasks();  // before any host: nothing to end
  test_support::RecordingChannel channel;
  services.side_task_host(Json::object(), channel, Json::object());
  EXPECT_FALSE(ended);
  services.end_side_tasks();
  EXPECT_TRUE(ended) << "the host and its threads end at the run's end, not with the process";
}

TEST(WorkerServices, WithoutATestHostTheProgramsOwnHostIsBuilt) {
  const app::WorkerServices services = program::worker_services();
  ASSERT_TRUE(services.side_task_host);
  test_support::RecordingChannel channel;
  // Every chore off: the host builds from the shipped pictures and passes events to its watcher.
  const app::EventObserver observer = services.side_task_host(Json::object(), channel, Json::object());
  ASSERT_TRUE(observer);
  observer("outcome", Json{{"value", "reel_observed"}});
  observer("result", Json::object());
  EXPECT_TRUE(channel.events().empty());
}

TEST(WorkerServices, MissingPartsEndTheWorkerAtTheirStep) {
  program::WorkerParts no_host;
  no_host.side_tasks = [](const Json&, core::RunChannel&, const Json&) { return std::unique_ptr<engine::SideTasks>(); };
  const app::WorkerServices services = program::worker_services(std::move(no_host));
  test_support::RecordingChannel channel;
  EXPECT_EQ(error_code_of([&] { services.side_task_host(Json::object(), channel, Json::object()); }),
            "side_tasks_unavailable");

  Json config = Json::object();
  app::EngineContext context{config, channel, {}};
  EXPECT_EQ(error_code_of([&] { services.engine(context); }), "engine_unavailable");
  EXPECT_TRUE(channel.events().empty());
}

}  // namespace
