// Synthesised input through XTest.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "platform/input_injector.h"
#include "platform/vk_codes.h"
#include "platform/x11/connection.h"

namespace platform {
namespace {

class X11InputInjector final : public InputInjector {
 public:
  explicit X11InputInjector(std::string display_name) : connections_(std::move(display_name)) {}

  bool send_key(const KeyRecord& record) override {
    if (!(record.flags & kKeyScanCode)) return false;
    const std::uint32_t scan = record.scan | ((record.flags & kKeyExtended) ? 0xE000u : 0u);
    const KeyEntry* key = key_by_scan(scan);
    if (!key) return false;
    x11::Connection* c = xtest_connection();
    if (!c) return false;
    const ::KeyCode keycode = XKeysymToKeycode(c->display(), key->keysym);
    if (keycode == 0) return false;
    x11::ErrorTrap trap(*c);
    const bool down = !(record.flags & kKeyUp);
    return XTestFakeKeyEvent(c->display(), keycode, down ? True : False, CurrentTime) && trap.ok();
  }

  bool mouse_button(MouseButton button, bool down) override { return fake_button(x_button(button), down); }

  bool wheel(std::int32_t delta) override {
    if (delta == 0) return false;
    const unsigned int button = delta < 0 ? 5 : 4;
    return fake_button(button, true) && fake_button(button, false);
  }

  bool set_cursor_pos(int x, int y) override {
    x11::Connection* c = xtest_connection();
    if (!c) return false;
    x11::ErrorTrap trap(*c);
    return XTestFakeMotionEvent(c->display(), -1, x, y, CurrentTime) && trap.ok();
  }

 private:
  static unsigned int x_button(MouseButton button) {
    switch (button) {
      case MouseButton::left:
        return 1;
      case MouseButton::middle:
        return 2;
      case MouseButton::right:
        return 3;
    }
    return 1;
  }

  bool fake_button(unsigned int button, bool down) {
    x11::Connection* c = xtest_connection();
    if (!c) return false;
    x11::ErrorTrap trap(*c);
    return XTestFakeButtonEvent(c->display(), button, down ? True : False, CurrentTime) && trap.ok();
  }

  // This thread's connection when the server offers XTest.
  x11::Connection* xtest_connection() {
    x11::Connection* c = connections_.get();
    if (!c) return nullptr;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(c->display(), &event_base, &error_base, &major, &minor)) return nullptr;
    return c;
  }

  x11::ThreadConnections connections_;
};

}  // namespace

std::unique_ptr<InputInjector> make_input_injector(const DisplayOptions& display) {
  return std::make_unique<X11InputInjector>(display.name);
}

}  // namespace platform
