#include "gui/gui_log.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "unit/app/settings_test_env.h"

namespace gui {
namespace {

// The program's own log set-up: a token never reaches gui.log, neither in a record's format nor
// in its arguments, and records below INFO are dropped.
TEST(GuiLog, TheProgramsLogRedactsBotTokens) {
  qf_test::SettingsEnv env;
  const std::string token = "123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw";
  core::Logger log("gui");
  open_gui_log(log);
  log.info("connecting with " + token);
  log.warning("request to %s failed", {"https://api.example/bot" + token + "/getMe"});
  log.debug("not kept");
  const std::string text = platform::read_file(env.data_folder() / "gui.log");
  EXPECT_EQ(text.find(token), std::string::npos) << text;
  EXPECT_NE(text.find("connecting with <bot-token>"), std::string::npos) << text;
  EXPECT_NE(text.find("request to https://api.example/bot<bot-token>/getMe failed"), std::string::npos) << text;
  EXPECT_EQ(text.find("not kept"), std::string::npos) << text;
}

}  // namespace
}  // namespace gui
