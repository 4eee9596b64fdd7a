#pragma once
// The Windows virtual-key code of a key the user pressed, as a window's key event reports it.
// Every key the program records, stores or polls is named by that code (platform/vk_codes.h), so a
// binding captured here is the key that the key state later reads.
//
// Linux (X11) behaviour: the event's native scan code is the X keycode and its native virtual key
// the keysym of the active group and shift level. The code is found, first match wins:
//  1. numeric-keypad keys by the event's keysym, which carries the Num Lock state: KP_0..KP_9 give
//     96..105, the operators 106..111, KP_Enter 13; with Num Lock off KP_Home .. KP_Delete give the
//     navigation keys' codes and KP_Begin 12;
//  2. the keycode's unshifted symbol in each group of the current keyboard map, group 1 first (asked
//     of the server at every call): the first that the key table knows, so the key in the place of Z
//     gives 90 whichever group is active;
//  3. the key's position: keycode - 8 is the kernel's key code, which names the set-1 scan code;
//  4. otherwise 0: no code.
#include <cstdint>
#include <span>

namespace platform {

// Asks the X server for the keycode's group symbols and applies the rule above; without a server
// the rule runs without group symbols. 0 for a keycode outside 8..255.
int windows_vk_of_key(std::uint32_t native_scan_code, std::uint32_t native_virtual_key);

// The rule itself, over the keycode, the event's keysym and the keycode's unshifted symbol of
// each group of the map (group 1 first; 0 for a group without one).
int vk_of_key_symbols(unsigned keycode, unsigned long keysym, std::span<const unsigned long> group_symbols);

// The set-1 scan code (0xE0xx for an extended key, as in the key table) of the key at X keycode
// `keycode`; 0 for a position the table does not name.
std::uint32_t scan_of_keycode(unsigned keycode);

// The reverse: the X keycode of the key with set-1 scan code `scan`; 0 when none.
unsigned keycode_of_scan(std::uint32_t scan);

}  // namespace platform
