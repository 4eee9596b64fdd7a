// Keys and buttons pressed by XTest into a capture dialog on a private Xvfb become the bindings a
// user expects, also with a Cyrillic group locked, and the hotkey listener on the real key state
// then hears each captured binding held.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "app/hotkey_listener.h"
#include "core/log.h"
#include "gui/key_binding.h"
#include "platform/key_state.h"
#include "support/xvfb.h"

namespace {

// The keysym of the last key press in the process, as Qt reports it.
class LastKeysym : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) keysym = static_cast<QKeyEvent*>(event)->nativeVirtualKey();
    return false;
  }
  quint32 keysym = 0;
};

}  // namespace

// Xlib's macros (Bool, Status, None) break Qt's headers: Xlib comes after them.
#include "support/x_display.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using test_support::wait_until;

class XTestInput {
 public:
  explicit XTestInput(const std::string& name) : display_(test_support::open_display(name)) {}

  void key(KeySym keysym, bool down) { key_code(XKeysymToKeycode(display_.get(), keysym), down); }
  void key_code(unsigned keycode, bool down) {
    XTestFakeKeyEvent(display_.get(), keycode, down, CurrentTime);
    XSync(display_.get(), False);
  }
  void tap(KeySym keysym) {
    key(keysym, true);
    key(keysym, false);
  }
  void button(unsigned number, bool down) {
    XTestFakeButtonEvent(display_.get(), number, down, CurrentTime);
    XSync(display_.get(), False);
  }
  void move(int x, int y) {
    XTestFakeMotionEvent(display_.get(), -1, x, y, CurrentTime);
    XSync(display_.get(), False);
  }
  void lock_group(unsigned group) {
    XkbLockGroup(display_.get(), XkbUseCoreKbd, group);
    XSync(display_.get(), False);
  }

 private:
  platform::x11::UniqueDisplay display_;
};

// Presses every key or button of `keys` (modifiers first), waits until `heard`, then lets go.
void hold(XTestInput& input, const std::vector<int>& keys, bool down) {
  for (int vk : keys) {
    switch (vk) {
      case 5:
        input.button(8, down);
        break;
      case 6:
        input.button(9, down);
        break;
      case 16:
        input.key(XK_Shift_L, down);
        break;
      case 17:
        input.key(XK_Control_L, down);
        break;
      case 18:
        input.key(XK_Alt_L, down);
        break;
      case 90:
        input.key_code(52, down);
        break;
      case 49:
        input.key_code(10, down);
        break;
      case 103:
        input.key_code(79, down);
        break;
      default:
        FAIL() << "no key for " << vk;
    }
  }
}

TEST(HotkeyCaptureX11, XTestKeysBecomeBindingsTheListenerHears) {
  QF_REQUIRE_XVFB();
  test_support::XvfbDisplay xvfb(1024, 768);
  setenv("DISPLAY", xvfb.name().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  int argc = 1;
  char name[] = "test_hotkey_capture_x11";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  XTestInput input(xvfb.name());

  QDialog dialog;
  auto* hint = new QLabel(QStringLiteral("press"));
  (new QVBoxLayout(&dialog))->addWidget(hint);
  std::vector<core::Json> captured;
  auto* capture = new gui::key_binding::BindingCapture(
      &dialog, [&captured](const core::Json& binding) { captured.push_back(binding); }, hint,
      QStringLiteral("refused"));
  LastKeysym last;
  application.installEventFilter(&last);
  application.installEventFilter(capture);
  dialog.setGeometry(100, 100, 390, 240);
  dialog.show();
  ASSERT_TRUE(wait_until(
      [&] {
        QApplication::processEvents();
        dialog.activateWindow();
        return QApplication::activeWindow() == &dialog;
      },
      10.0));

  const auto capture_one = [&](const std::function<void()>& press) -> core::Json {
    const std::size_t before = captured.size();
    press();
    if (!wait_until(
            [&] {
              QApplication::processEvents();
              return captured.size() > before;
            },
            5.0)) {
      return core::Json{{"hint", hint->text().toStdString()}};
    }
    return captured.back();
  };
  const auto binding = [](const char* label, std::vector<int> keys) {
    return core::Json{{"label", label}, {"keys", keys}};
  };

  EXPECT_EQ(capture_one([&] { input.tap(XK_z); }), binding("Z", {90}));

  test_support::ChildProcess layout({.argv = {"/usr/bin/setxkbmap", "-display", xvfb.name(), "us,ru"}});
  ASSERT_EQ(layout.wait_exit(10.0), 0);
  input.lock_group(1);
  EXPECT_EQ(capture_one([&] {
              input.key_code(52, true);
              input.key_code(52, false);
            }),
            binding("Z", {90}));
  EXPECT_EQ(last.keysym, quint32(XK_Cyrillic_ya)) << "the Cyrillic group is active";
  EXPECT_EQ(capture_one([&] {
              input.key(XK_Shift_L, true);
              input.key_code(10, true);
              input.key_code(10, false);
              input.key(XK_Shift_L, false);
            }),
            binding("Shift + 1", {16, 49}));
  input.lock_group(0);

  input.tap(XK_Num_Lock);
  EXPECT_EQ(capture_one([&] {
              input.key_code(79, true);
              input.key_code(79, false);
            }),
            binding("Num 7", {103}));
  input.tap(XK_Num_Lock);

  input.move(300, 200);
  EXPECT_EQ(capture_one([&] {
              input.button(9, true);
              input.button(9, false);
            }),
            binding("Mouse 5", {6}));
  application.removeEventFilter(capture);

  // The listener on the real key state, sleeping until a key or button changes, reports each
  // binding held, Mouse 4 among them.
  core::Logger log("test");
  const std::unique_ptr<platform::KeyState> key_state = platform::make_key_state(xvfb.display());
  for (const std::vector<int>& keys : std::vector<std::vector<int>>{{90}, {16, 49}, {103}, {6}, {5}, {17, 90}}) {
    std::atomic<int> heard{0};
    app::HotkeyListener listener(
        [keys] { return keys; }, [&](int vk) { return key_state->key_down(vk); }, [] { return true; },
        [&heard](const app::KeySet&) { ++heard; }, log, app::HotkeyListener::kPollInterval,
        [&](double timeout, core::Event& wake) { return key_state->wait_for_change(timeout, wake); });
    std::this_thread::sleep_for(std::chrono::milliseconds(60));  // the listener learns the keys up
    hold(input, keys, true);
    EXPECT_TRUE(wait_until([&] { return heard.load() == 1; }, 3.0)) << keys.back();
    hold(input, keys, false);
  }
}

}  // namespace
