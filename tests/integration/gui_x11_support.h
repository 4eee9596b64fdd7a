#pragma once
// Pieces shared by the tests of the main window on a real X server: the one private Xvfb of the
// test program (started in its main before the application object), running Qt's events until a
// condition holds, the test's own X connection for XTest input and window queries, the window over
// the real desktop backends of that display, and window managers started on it.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>

#include "app/foreground.h"
#include "integration/x11_harness.h"
#include "platform/x11/x_resource.h"
#include "support/window_fixture.h"
#include "support/xvfb.h"

namespace gui_x11 {

// The display of the test program's Xvfb (set once by its main).
void set_display(const std::string& name);
const std::string& display_name();

// Runs Qt's events until `done` holds or the time passes.
template <class Done>
bool run_until(Done done, double seconds = 10.0) {
  return test_support::wait_until(
      [&] {
        QApplication::processEvents();
        return done();
      },
      seconds, 0.005);
}

// The test's own X connection. Window ids and key symbols are X's (unsigned long).
class XClient {
 public:
  XClient();
  _XDisplay* get() const { return display_.get(); }
  void move_pointer(int x, int y);
  void button(bool down);
  void click(int x, int y);
  void key(unsigned long keysym, bool down);
  void tap(unsigned long keysym);
  unsigned long parent_of(unsigned long window);
  // Mapped top-level windows whose _NET_WM_NAME is `title`.
  std::vector<unsigned long> windows_titled(const std::string& title);
  // The window that has the keyboard focus (0: none).
  unsigned long input_focus();
  // The child of the root that holds `window` (itself, or a manager's frame around it).
  unsigned long top_level_of(unsigned long window);
  // Whether `window` is mapped and viewable.
  bool viewable(unsigned long window);
  // Whether `window` is stacked above `other` (both by their top-level windows; true as well when
  // `other` is not on the root at all).
  bool stacked_above(unsigned long window, unsigned long other);
  // Asks for `window` to be minimised, as a program's minimise button does (ICCCM WM_CHANGE_STATE).
  void iconify(unsigned long window);

 private:
  platform::x11::UniqueDisplay display_;
};

// The window fixture with the real desktop, processes and key state of the test display.
struct RealWindow : test_support::WindowFixture {
  RealWindow() : platform_(display_name()) {}
  // The window's hotkey listener polls the real key state until the window is gone, so the window
  // goes before the backends (the base class's members would outlive ours).
  ~RealWindow() { window.reset(); }
  // Builds and shows the window and waits until it is mapped at its size.
  gui::OrlimWindow& make_shown(bool with_bot = false);
  app::DesktopSession session() { return {*platform_.desktop, *platform_.processes, nullptr}; }
  x11_test::RealPlatform platform_;
};

// The program itself (QF_PROGRAM_PATH), started as a user starts it on the test display, over a
// private data folder (home/local) and runtime folder (home/<runtime>).
class GuiProcess {
 public:
  explicit GuiProcess(const std::filesystem::path& home, std::string update_ready = {}, std::string runtime = "run");
  std::unique_ptr<test_support::ChildProcess> process;
};

// A window manager running on the test display for the life of the object ("none": no manager).
// The constructor returns once the manager has taken the screen; the destructor ends it and clears
// its mark on the root window, so the next manager's start is seen.
class WindowManager {
 public:
  explicit WindowManager(const std::string& name);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  // The manager's process id (0 without a manager).
  long pid() const;
  // Whether that manager is installed here.
  static bool installed(const std::string& name);

 private:
  std::unique_ptr<test_support::ChildProcess> process_;
};

}  // namespace gui_x11
