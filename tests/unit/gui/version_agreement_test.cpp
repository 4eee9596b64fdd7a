// The release the window shows, the names the program gives itself in its requests and the build
// that update offers are compared with all come from one version.
#include <gtest/gtest.h>

#include <regex>

#include "core/version.h"
#include "support/fake_https_client.h"
#include "support/window_fixture.h"
#include "telegram/bot_api.h"
#include "update/secure_update.h"
#include "update/transport.h"

namespace {

std::string header_of(const platform::HttpsRequest& request, const std::string& name) {
  for (const auto& [key, value] : request.headers)
    if (key == name) return value;
  return "<none>";
}

TEST(OneVersion, TitleUserAgentsAndUpdateBuildAgree) {
  const std::string version = core::kVersion;
  std::smatch numbers;
  ASSERT_TRUE(std::regex_match(version, numbers, std::regex(R"((\d+)\.(\d+)\.(\d+))")));
  EXPECT_EQ(update::BUILD, std::stoll(numbers[1]) * 10000 + std::stoll(numbers[2]) * 100 + std::stoll(numbers[3]));

  test_support::WindowFixture fixture;
  EXPECT_EQ(fixture.make_window().windowTitle().toStdString(), "QUORVA FISH • " + version);

  const update::Transport transport;
  EXPECT_EQ(header_of(transport.request("https://updates.example/latest"), "User-Agent"),
            "QUORVA-FISH/" + version + " (Windows)");

  auto client = std::make_shared<test_support::FakeHttpsClient>();
  client->then_respond(200, R"({"ok": true, "result": {}})");
  telegram::BotAPI("123:abc", "https://api.example/bot", client).call("getMe", core::Json::object(), nullptr);
  ASSERT_EQ(client->requests().size(), 1u);
  EXPECT_EQ(header_of(client->requests()[0], "User-Agent"), "QUORVA-FISH/" + version);
}

}  // namespace
