// The side-task host built with the real chores from a copy of the shipped pictures.
#include "tasks/make_local_extensions.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/json.h"
#include "core/log.h"
#include "core/pyjson.h"
#include "support/recording_channel.h"
#include "support/test_env.h"
#include "vision/assets.h"

namespace {

TEST(MakeLocalExtensions, ABuiltHostNeedsThePicturesOfTheChoresThatAreOn) {
  test_support::TempFolder folder;
  std::filesystem::copy(vision::assets_dir(), folder.path(), std::filesystem::copy_options::recursive);
  std::filesystem::remove(folder.path() / "offer_key_n.png");
  test_support::RecordingChannel channel;
  core::FakeClock clock{10.0};
  core::Logger log{"engine"};
  const tasks::TaskServices services{clock, log, folder.path()};
  const core::Json off = core::Json{{"auto_decline", 1}, {"trap_enabled", "true"}, {"needs", true}, {"bag", 3}};
  for (const core::Json& config : {core::Json(nullptr), core::Json::object(), off}) {
    SCOPED_TRACE(core::dumps(config));
    const auto host = tasks::make_local_extensions(core::Json::object(), channel, config, services);
    EXPECT_FALSE(host->bag_enabled());
  }
  try {
    tasks::make_local_extensions(core::Json::object(), channel, core::Json{{"auto_decline", true}}, services);
    ADD_FAILURE() << "built without offer_key_n.png";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "offer_key_n.png missing");
  }
  const auto with_bag =
      tasks::make_local_extensions(core::Json::object(), channel, core::Json{{"bag", {{"enabled", true}}}}, services);
  EXPECT_TRUE(with_bag->bag_enabled());
  EXPECT_TRUE(channel.events().empty());
}

}  // namespace
