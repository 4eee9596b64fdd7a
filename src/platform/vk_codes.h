#pragma once
// The one key table of the program: Windows virtual-key code, set-1 keyboard scan code and X
// keysym of every key the program can press, test or capture. The injector, the key state and the
// hotkey capture all look keys up here, so a key means the same thing everywhere.
//
// Scan codes are set-1 make codes; extended keys carry the 0xE0 prefix in the high byte (0xE01D is
// the right Ctrl key). Pause is listed as 0x45 and Num Lock as 0xE045, as the Windows input stream
// names them. The generic modifier codes (Shift 0x10, Ctrl 0x11, Alt 0x12) stand for their left
// key; physical_keys() gives both sides.
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// Virtual-key codes the program names in code.
namespace vk {
inline constexpr int kLeftButton = 0x01;
inline constexpr int kRightButton = 0x02;
inline constexpr int kMiddleButton = 0x04;
inline constexpr int kXButton1 = 0x05;
inline constexpr int kXButton2 = 0x06;
inline constexpr int kShift = 0x10;
inline constexpr int kControl = 0x11;
inline constexpr int kAlt = 0x12;
inline constexpr int kEscape = 0x1B;
inline constexpr int k1 = 0x31;
inline constexpr int k2 = 0x32;
inline constexpr int k5 = 0x35;
inline constexpr int kG = 0x47;
inline constexpr int kI = 0x49;
inline constexpr int kN = 0x4E;
inline constexpr int kR = 0x52;
inline constexpr int kX = 0x58;
inline constexpr int kZ = 0x5A;
inline constexpr int kF8 = 0x77;
}  // namespace vk

struct KeyEntry {
  int vk;                // Windows virtual-key code
  std::uint32_t scan;    // set-1 scan code, 0xE0xx for an extended key
  unsigned long keysym;  // X keysym (the unshifted symbol of the key)
};

// Every entry, ordered by virtual-key code.
std::span<const KeyEntry> key_table();

const KeyEntry* key_by_vk(int vk);
// Exact scan code (with its prefix). The generic modifier entries are never returned here.
const KeyEntry* key_by_scan(std::uint32_t scan);
const KeyEntry* key_by_keysym(unsigned long keysym);

// The scan code of a virtual key as the Windows mapping "virtual key to scan code" (mode 0) gives
// it: the make code without the 0xE0 prefix; 0 for an unknown key or a mouse button.
std::uint32_t map_virtual_key(int vk);

// The physical keys behind a code: both sides for the generic Shift, Ctrl and Alt, the code
// itself otherwise.
std::vector<int> physical_keys(int vk);

// Whether the code names a mouse button (left, right, middle, X1, X2).
bool is_mouse_button(int vk);

}  // namespace platform
