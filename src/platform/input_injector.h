#pragma once
// Synthesised keyboard and mouse input, as if it came from the devices.
//
// Linux (X11) behaviour, decided here once:
// - Everything goes through the XTest extension and is synced with the server before a call
//   returns, so "true" means the server took the event.
// - Keys travel as set-1 keyboard scan codes (the record below). The backend turns the scan code
//   (0xE0-prefixed when the extended flag is set) into an X keysym through the shared key table
//   (platform/vk_codes.h) and the keysym into the keycode of the current keyboard map. A scan code
//   without a table entry, or a keysym the keyboard map lacks, is refused (false).
// - Mouse buttons are X buttons 1 (left), 3 (right), 2 (middle).
// - The wheel sends one click per call whatever the magnitude: toward the user (negative delta)
//   is button 5, away from the user (positive delta) is button 4; a zero delta sends nothing.
// - The cursor is placed with an XTest motion on the current screen; X clamps it to the screen.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/display_options.h"

namespace platform {

// Flags of a keyboard record.
inline constexpr std::uint32_t kKeyExtended = 0x0001;  // the scan code carries the 0xE0 prefix
inline constexpr std::uint32_t kKeyUp = 0x0002;        // key released (absent: pressed)
inline constexpr std::uint32_t kKeyScanCode = 0x0008;  // the event is identified by scan code

// One keyboard event as the input stream takes it. The program always fills the scan code and
// never a virtual-key code.
struct KeyRecord {
  std::uint16_t virtual_key = 0;
  std::uint16_t scan = 0;  // low byte of the scan code
  std::uint32_t flags = 0;
  std::uint32_t time = 0;
  std::uintptr_t extra_info = 0;
  friend bool operator==(const KeyRecord&, const KeyRecord&) = default;
};

enum class MouseButton { left, right, middle };

class InputInjector {
 public:
  virtual ~InputInjector() = default;
  // Inserts one keyboard event; true when exactly one event was inserted.
  virtual bool send_key(const KeyRecord& record) = 0;
  // Presses or releases a mouse button at the cursor.
  virtual bool mouse_button(MouseButton button, bool down) = 0;
  // One wheel event; `delta` in wheel units, negative toward the user.
  virtual bool wheel(std::int32_t delta) = 0;
  // Places the cursor at a screen point.
  virtual bool set_cursor_pos(int x, int y) = 0;
};

// The keyboard record of one scan-code event: the low byte of `scan` as the scan code, the
// scan-code flag, the key-up flag when !down, and the extended flag when `scan` has a high byte
// (0xE01D -> scan 0x1D, extended). Never a virtual-key code.
KeyRecord scan_key_record(std::uint32_t scan, bool down);

// Sends that record; true when exactly one event was inserted. Refusals are not logged here.
bool send_scan(InputInjector& injector, std::uint32_t scan, bool down);

// The injector of the display; one connection per thread. Without a server or without XTest every
// call gives false.
std::unique_ptr<InputInjector> make_input_injector(const DisplayOptions& display = {});

}  // namespace platform
