// The program's side-task host reading a painted catch title with real Tesseract.
#include <gtest/gtest.h>

#include <string>

#include "core/clock.h"
#include "core/json.h"
#include "core/log.h"
#include "platform/desktop.h"
#include "scene/scene.h"
#include "support/fake_screen_grabber.h"
#include "support/recording_channel.h"
#include "tasks/make_local_extensions.h"
#include "vision/assets.h"

namespace {

TEST(LocalExtensionsTesseract, ReadsTheCatchTitleOfASmallerClient) {
  scene::Scene s;
  s.catch_title = {"Плітка", "0,85 кг"};
  s.choice_dialog = true;
  s.noise_sigma = 3.0;
  s.window = {1280, 720};
  test_support::FakeScreenGrabber screen;
  screen.set_screen(scene::paint(s));
  test_support::RecordingChannel channel;
  core::FakeClock clock{5.0};
  core::Logger log{"engine"};
  auto sink = std::make_shared<core::MemorySink>();
  log.add_sink(sink);
  const auto host = tasks::make_local_extensions(core::Json::object(), channel, core::Json::object(),
                                                 tasks::TaskServices{clock, log, vision::assets_dir()});
  const core::Json result = host->read_result(screen, platform::Box{0, 0, 1280, 720});
  EXPECT_EQ(result["catch_id"].get<std::string>().substr(32), ":1");
  EXPECT_EQ(result["species"], "roach");
  EXPECT_EQ(result["kg"], 0.85);
  EXPECT_TRUE(result.contains("name_score"));
  EXPECT_FALSE(result.contains("read_text"));
  EXPECT_NE(sink->messages().back().find("\"read_text\": "), std::string::npos) << sink->messages().back();
}

}  // namespace
