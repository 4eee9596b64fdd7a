#include "integration/gui_x11_support.h"

#include <unistd.h>

#include <stdexcept>

#include "platform/desktop.h"
#include "platform/key_state.h"
#include "platform/processes.h"
#include "support/x_display.h"

// Xlib last: its macros (None, Bool, Status) clash with Qt and GoogleTest.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace gui_x11 {

namespace {

std::string& display_slot() {
  static std::string name;
  return name;
}

constexpr const char* kMatchbox = "/usr/bin/matchbox-window-manager";
constexpr const char* kOpenbox = "/usr/bin/openbox";

std::vector<std::string> manager_command(const std::string& name) {
  if (name == "matchbox") return {kMatchbox, "-use_titlebar", "no"};
  if (name == "openbox") return {kOpenbox, "--sm-disable"};
  return {};
}

// The window a manager names on the root as its check window, when that window still says so.
bool manager_running(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const auto read_check = [&](Window window) -> Window {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &rest, &data) !=
            Success ||
        data == nullptr) {
      return 0;
    }
    const platform::x11::XMemory<unsigned char> owned(data);
    return count == 1 ? *reinterpret_cast<Window*>(data) : 0;
  };
  const Window named = read_check(DefaultRootWindow(display));
  return named != 0 && read_check(named) == named;
}

}  // namespace

void set_display(const std::string& name) { display_slot() = name; }
const std::string& display_name() { return display_slot(); }

XClient::XClient() : display_(test_support::open_display(display_name())) {}

void XClient::move_pointer(int x, int y) {
  XTestFakeMotionEvent(get(), -1, x, y, CurrentTime);
  XFlush(get());
}

void XClient::button(bool down) {
  XTestFakeButtonEvent(get(), 1, down ? True : False, CurrentTime);
  XFlush(get());
}

void XClient::click(int x, int y) {
  move_pointer(x, y);
  button(true);
  button(false);
}

void XClient::key(unsigned long keysym, bool down) {
  XTestFakeKeyEvent(get(), XKeysymToKeycode(get(), keysym), down ? True : False, CurrentTime);
  XFlush(get());
}

void XClient::tap(unsigned long keysym) {
  key(keysym, true);
  key(keysym, false);
}

unsigned long XClient::parent_of(unsigned long window) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  XQueryTree(get(), window, &root, &parent, &children, &count);
  if (children != nullptr) XFree(children);
  return parent;
}

std::vector<unsigned long> XClient::windows_titled(const std::string& title) {
  std::vector<unsigned long> found;
  const Atom name_atom = XInternAtom(get(), "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(get(), "UTF8_STRING", False);
  // Top-level client windows: children of the root, or of a manager's frame on the root.
  std::vector<Window> candidates;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  XQueryTree(get(), DefaultRootWindow(get()), &root, &parent, &children, &count);
  for (unsigned int i = 0; i < count; ++i) {
    candidates.push_back(children[i]);
    Window* inner = nullptr;
    unsigned int inner_count = 0;
    if (XQueryTree(get(), children[i], &root, &parent, &inner, &inner_count) && inner != nullptr) {
      candidates.insert(candidates.end(), inner, inner + inner_count);
      XFree(inner);
    }
  }
  if (children != nullptr) XFree(children);
  for (Window candidate : candidates) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(get(), candidate, &attributes) || attributes.map_state != IsViewable) continue;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(get(), candidate, name_atom, 0, 256, False, utf8, &type, &format, &items, &rest, &data) ==
            Success &&
        data != nullptr) {
      if (std::string(reinterpret_cast<char*>(data), items) == title) found.push_back(candidate);
      XFree(data);
    }
  }
  return found;
}

unsigned long XClient::input_focus() {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(get(), &focus, &revert);
  return focus;
}

unsigned long XClient::top_level_of(unsigned long window) {
  const Window root = DefaultRootWindow(get());
  unsigned long current = window;
  for (unsigned long parent = parent_of(current); parent != 0 && parent != root; parent = parent_of(current)) {
    current = parent;
  }
  return current;
}

bool XClient::viewable(unsigned long window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(get(), window, &attributes) && attributes.map_state == IsViewable;
}

bool XClient::stacked_above(unsigned long window, unsigned long other) {
  const unsigned long top = top_level_of(window);
  const unsigned long other_top = top_level_of(other);
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  XQueryTree(get(), DefaultRootWindow(get()), &root, &parent, &children, &count);
  int top_index = -1;
  int other_index = -1;
  for (unsigned int i = 0; i < count; ++i) {  // bottom to top
    if (children[i] == top) top_index = int(i);
    if (children[i] == other_top) other_index = int(i);
  }
  if (children != nullptr) XFree(children);
  return top_index >= 0 && top_index > other_index;
}

void XClient::iconify(unsigned long window) {
  XIconifyWindow(get(), window, DefaultScreen(get()));
  XFlush(get());
}

GuiProcess::GuiProcess(const std::filesystem::path& home, std::string update_ready, std::string runtime) {
  test_support::ChildProcess::Options options;
  options.argv = {QF_PROGRAM_PATH};
  options.env = {{"DISPLAY", display_name()},
                 {"LOCALAPPDATA", (home / "local").string()},
                 {"XDG_RUNTIME_DIR", (home / runtime).string()},
                 {"QT_QPA_PLATFORM", "xcb"}};
  if (!update_ready.empty()) options.env.emplace_back("QUORVA_UPDATE_READY", update_ready);
  options.quiet_stderr = true;
  process = std::make_unique<test_support::ChildProcess>(options);
}

gui::OrlimWindow& RealWindow::make_shown(bool with_bot) {
  gui::WindowServices made = services(with_bot);
  made.desktop = platform_.desktop.get();
  made.processes = platform_.processes.get();
  made.key_state = platform_.key_state.get();
  window = std::make_unique<gui::OrlimWindow>(std::move(made));
  window->show();
  run_until([&] {
    const std::optional<platform::Box> box = platform_.desktop->client_box(window->winId());
    return window->isVisible() && box && box->width == 760 && box->height == 520;
  });
  return *window;
}

WindowManager::WindowManager(const std::string& name) {
  const std::vector<std::string> command = manager_command(name);
  if (command.empty()) return;
  process_ = std::make_unique<test_support::ChildProcess>(test_support::ChildProcess::Options{
      .argv = command, .env = {{"DISPLAY", display_name()}}, .quiet_stderr = true});
  const platform::x11::UniqueDisplay display = test_support::open_display(display_name());
  if (!test_support::wait_until([&] { return manager_running(display.get()); }, 10.0)) {
    throw std::runtime_error(name + " did not take the screen");
  }
}

WindowManager::~WindowManager() {
  if (!process_) return;
  process_->stop();
  const platform::x11::UniqueDisplay display = test_support::open_display(display_name());
  XDeleteProperty(display.get(), DefaultRootWindow(display.get()),
                  XInternAtom(display.get(), "_NET_SUPPORTING_WM_CHECK", False));
  XSync(display.get(), False);
}

long WindowManager::pid() const { return process_ ? process_->pid() : 0; }

bool WindowManager::installed(const std::string& name) {
  const std::vector<std::string> command = manager_command(name);
  return command.empty() || ::access(command.front().c_str(), X_OK) == 0;
}

}  // namespace gui_x11
