// The GUI's foreground tests against a fake desktop.
#include <gtest/gtest.h>

#include "app/foreground.h"
#include "support/fake_desktop.h"
#include "support/fake_processes.h"

namespace {

constexpr long kOwnPid = 4242;

TEST(Foreground, AnswersForEveryKindOfWindow) {
  const struct {
    const char* name;
    platform::WindowId foreground;
    std::optional<long> pid;
    std::optional<std::string> image;
    bool own_by_id;
    bool control;
    bool game;
  } cases[] = {
      {"no window", 0, std::nullopt, std::nullopt, false, false, false},
      {"own process", 11, kOwnPid, "QUORVA_FISH", false, true, false},
      {"own window by id", 12, std::nullopt, std::nullopt, true, true, false},
      {"game client", 13, 500, "NG_Client_GameProcess.exe", false, true, true},
      {"other program", 14, 501, "editor", false, false, false},
      {"no prefix", 15, 502, "client_gameprocess.exe", false, false, false},
      {"owner unknown", 16, std::nullopt, std::nullopt, false, false, false},
      {"image unreadable", 17, 503, std::nullopt, false, false, false},
  };
  for (const auto& c : cases) {
    test_support::FakeDesktop desktop;
    test_support::FakeProcesses processes(kOwnPid);
    desktop.add_window(c.foreground, c.pid);
    desktop.set_foreground(c.foreground);
    if (c.pid) processes.set_image(*c.pid, c.image);
    const app::DesktopSession session{desktop, processes,
                                      [&](platform::WindowId w) { return c.own_by_id && w == c.foreground; }};
    EXPECT_EQ(app::control_foreground(session), c.control) << c.name;
    EXPECT_EQ(app::game_foreground(session), c.game) << c.name;
  }
}

TEST(Foreground, FailingOwnWindowTestAnswersFalse) {
  test_support::FakeDesktop desktop;
  test_support::FakeProcesses processes(kOwnPid);
  desktop.add_window(13, 500);
  desktop.set_foreground(13);
  processes.set_image(500, "ng_gameprocess.exe");
  const app::DesktopSession session{desktop, processes,
                                    [](platform::WindowId) -> bool { throw std::runtime_error("gone"); }};
  EXPECT_FALSE(app::control_foreground(session));
  EXPECT_FALSE(app::game_foreground(session));
}

}  // namespace
