// The main window on a real X server: its shape, dragging it by the header, the foreground test,
// the hotkey through the real key state, and the program's GUI process as a user starts it.
// One private Xvfb serves the whole program; it starts before the application object.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

#include <QApplication>
#include <QFrame>

#include "app/foreground.h"
#include "app/profile_store.h"
#include "gui/window_constants.h"
#include "integration/gui_x11_support.h"
#include "integration/x11_harness.h"
#include "platform/desktop.h"
#include "platform/key_state.h"
#include "platform/named_event.h"
#include "platform/processes.h"
#include "support/test_env.h"
#include "support/window_fixture.h"
#include "support/x_display.h"
#include "support/xvfb.h"

// Xlib last: its macros (None, Bool, Status) clash with Qt and GoogleTest.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using gui_x11::display_name;
using gui_x11::RealWindow;
using gui_x11::run_until;
using gui_x11::XClient;

TEST(GuiOnX11, TheWindowIsAFramelessTopLevelOf760By520) {
  RealWindow fx;
  gui::OrlimWindow& window = fx.make_shown();
  XClient client;
  const platform::WindowId id = window.winId();
  EXPECT_EQ(client.parent_of(id), DefaultRootWindow(client.get()));
  const std::optional<platform::Box> box = fx.platform_.desktop->client_box(id);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->width, 760);
  EXPECT_EQ(box->height, 520);
  EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
}

TEST(GuiOnX11, AnXTestDragOnTheHeaderMovesTheWindowByThePointersTravel) {
  RealWindow fx;
  gui::OrlimWindow& window = fx.make_shown();
  window.move(100, 80);
  run_until([&] { return window.pos() == QPoint(100, 80); });
  const QPoint start = window.pos();
  // A point of the header away from its buttons: the left of the title.
  const QPoint grab = window.header->mapToGlobal(QPoint(300, 60));
  XClient client;
  client.move_pointer(grab.x(), grab.y());
  client.button(true);
  run_until([&] { return window.drag_offset.has_value(); });
  for (int step = 1; step <= 10; ++step) {
    client.move_pointer(grab.x() + 12 * step, grab.y() + 7 * step);
    run_until([&] { return window.pos() == start + QPoint(12 * step, 7 * step); });
  }
  client.button(false);
  EXPECT_EQ(window.pos(), start + QPoint(120, 70));
}

TEST(GuiOnX11, TheFocusedWindowPassesTheForegroundTestAsThisProgramsOwn) {
  RealWindow fx;
  gui::OrlimWindow& window = fx.make_shown();
  x11_test::set_focus(display_name(), window.winId());
  EXPECT_TRUE(app::control_foreground(fx.session()));
  EXPECT_FALSE(app::game_foreground(fx.session()));
  EXPECT_TRUE(window.control_foreground());
}

TEST(GuiOnX11, TheHotkeyStartsARunOnlyWithTheGameOrTheWindowInFront) {
  x11_test::SimGameCopy other_program("editor_tool");
  for (bool game_in_front : {true, false}) {
    x11_test::SimGame::Options options;
    options.width = 400;
    options.height = 300;
    if (!game_in_front) options.program = other_program.path();
    x11_test::SimGame game(display_name(), options);
    RealWindow fx;
    fx.make_shown();
    x11_test::set_focus(display_name(), game.window());
    XClient client;
    // Held until the listener has seen it (it polls every 8 ms); a second is plenty when it will not.
    client.key(XK_z, true);
    const bool started = run_until([&] { return !fx.worker->calls.empty(); }, game_in_front ? 10.0 : 1.0);
    client.key(XK_z, false);
    EXPECT_EQ(started, game_in_front);
  }
}

using gui_x11::GuiProcess;

std::vector<std::string> log_lines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(GuiProgram, OneWindowPerUserClosedByItsCloseButton) {
  const test_support::TempFolder home("qf_gui_program");
  std::filesystem::create_directories(home.path() / "run");
  const std::string title = std::string("QUORVA FISH • ") + gui::VERSION;
  XClient client;
  GuiProcess first(home.path());
  std::vector<Window> windows;
  ASSERT_TRUE(test_support::wait_until([&] { return (windows = client.windows_titled(title)).size() == 1; }, 20.0));
  XWindowAttributes attributes{};
  XGetWindowAttributes(client.get(), windows[0], &attributes);
  EXPECT_EQ(attributes.width, 760);
  EXPECT_EQ(attributes.height, 520);

  GuiProcess second(home.path());
  EXPECT_EQ(second.process->wait_exit(20.0), std::optional<int>(0));
  EXPECT_EQ(client.windows_titled(title).size(), 1u);

  // The close button: the last of the header's buttons, at the right end of its row.
  const std::filesystem::path gui_log = home.path() / "local" / "QUORVA_FISH" / "gui.log";
  ASSERT_TRUE(test_support::wait_until([&] { return !log_lines(gui_log).empty(); }, 20.0)) << "start-up check";
  Window child = 0;
  int x = 0;
  int y = 0;
  XTranslateCoordinates(client.get(), windows[0], DefaultRootWindow(client.get()), 760 - 1 - 22 - 13, 1 + 39, &x, &y,
                        &child);
  client.move_pointer(x, y);
  client.button(true);
  client.button(false);
  EXPECT_EQ(first.process->wait_exit(20.0), std::optional<int>(0));

  const std::regex line_form(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} (INFO|WARNING|ERROR) .*)");
  for (const std::string& line : log_lines(gui_log)) {
    if (line.empty() || line.front() == ' ') continue;  // a trace's lines
    EXPECT_TRUE(std::regex_match(line, line_form)) << line;
  }
}

TEST(GuiProgram, TheReadySignalGoesOutBeforeTheStartUpCheck) {
  const test_support::TempFolder home("qf_gui_ready");
  std::filesystem::create_directories(home.path() / "run");
  const test_support::ScopedEnv local("LOCALAPPDATA", (home.path() / "local").string());
  const test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", (home.path() / "run").string());
  const platform::NamedEvent ready = platform::NamedEvent::create("Local\\QfReadyTest", app::folder());
  const std::filesystem::path gui_log = app::folder() / "gui.log";
  GuiProcess gui(home.path(), "Local\\QfReadyTest");
  ASSERT_TRUE(ready.wait(20.0));
  EXPECT_TRUE(log_lines(gui_log).empty()) << "the start-up check ran first";
  EXPECT_TRUE(test_support::wait_until([&] { return !log_lines(gui_log).empty(); }, 20.0));
}

TEST(GuiProgram, ALockThatCannotBeMadeEndsQuietlyWithAWarning) {
  const test_support::TempFolder home("qf_gui_nolock");
  std::ofstream(home.path() / "not_a_folder") << "x";
  GuiProcess gui(home.path(), {}, "not_a_folder");
  EXPECT_EQ(gui.process->wait_exit(20.0), std::optional<int>(0));
  const std::vector<std::string> lines = log_lines(home.path() / "local" / "QUORVA_FISH" / "gui.log");
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.front().find(" WARNING single-instance lock unavailable, not starting: "), std::string::npos)
      << lines.front();
  XClient client;
  EXPECT_TRUE(client.windows_titled(std::string("QUORVA FISH • ") + gui::VERSION).empty());
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (test_support::XvfbDisplay::program().empty()) {
    if (test_support::XvfbDisplay::required()) return 1;
    std::fprintf(stderr, "Xvfb is not on the PATH: skipped\n");
    return 0;
  }
  test_support::XvfbDisplay xvfb(1280, 800);
  gui_x11::set_display(xvfb.name());
  ::setenv("DISPLAY", xvfb.name().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
