#pragma once
// Whether a key or mouse button is down at this moment, by Windows virtual-key code.
//
// Linux (X11) behaviour:
// - Keys: the server's physical key state, synthesised keys included, kept per connection from
//   XInput 2 raw key events (seeded by XQueryKeymap when the connection opens), so a read costs no
//   round trip; XQueryKeymap at every read without XInput 2.1. The key is found through the shared
//   key table (platform/vk_codes.h) and the current keyboard map. The generic
//   Shift, Ctrl and Alt codes (0x10, 0x11, 0x12) are down when either side is down; the right Alt
//   also when AltGr (ISO_Level3_Shift) is down. A key whose keysym the keyboard map lacks is read at
//   its position (platform/key_translation.h); a code without a table entry reads as up.
// - Mouse buttons: XQueryPointer's button mask (left, right, middle); the side buttons X1 and X2
//   (codes 0x05, 0x06: X buttons 8 and 9) through XInput 2's XIQueryPointer, up without XInput 2.
// - Without a server every key reads as up.
// - Waiting for a change: the calling thread's connection is watched for the next raw key or
//   button event (or keyboard map notice); without XInput 2.1 or a server there is no wait.
#include <memory>
#include <string>

#include "platform/display_options.h"

namespace core {
class Event;
}

namespace platform {

class KeyState {
 public:
  virtual ~KeyState() = default;
  virtual bool key_down(int vk) = 0;

  // Blocks the calling thread until a key or button may have changed since its last read (at once
  // when one already has), `wake` is set or `timeout_seconds` have passed. Returns false at once,
  // without waiting, where changes cannot be told apart from silence: the caller then polls.
  virtual bool wait_for_change(double timeout_seconds, core::Event& wake) {
    (void)timeout_seconds;
    (void)wake;
    return false;
  }
};

std::unique_ptr<KeyState> make_key_state(const DisplayOptions& display = {});

}  // namespace platform
