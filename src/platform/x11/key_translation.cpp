// Windows key codes of X key events: the keypad by keysym, other keys by the symbols of their
// keycode in each group, and the key's position as the last resort.
#include "platform/key_translation.h"

#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <array>
#include <memory>
#include <vector>

#include "platform/vk_codes.h"
#include "platform/x11/connection.h"

namespace platform {
namespace {

constexpr unsigned kMinKeycode = 8;
constexpr unsigned kMaxKeycode = 255;

struct KeypadSym {
  unsigned long keysym;
  int vk;
};

// The keypad's keysyms already tell the Num Lock state: digits and the decimal point with it on,
// the navigation keys with it off (as the Windows keyboard driver reports them).
constexpr std::array kKeypad = std::to_array<KeypadSym>({
    {XK_KP_0, 0x60},         {XK_KP_1, 0x61},        {XK_KP_2, 0x62},        {XK_KP_3, 0x63},
    {XK_KP_4, 0x64},         {XK_KP_5, 0x65},        {XK_KP_6, 0x66},        {XK_KP_7, 0x67},
    {XK_KP_8, 0x68},         {XK_KP_9, 0x69},        {XK_KP_Multiply, 0x6A}, {XK_KP_Add, 0x6B},
    {XK_KP_Separator, 0x6C}, {XK_KP_Subtract, 0x6D}, {XK_KP_Decimal, 0x6E},  {XK_KP_Divide, 0x6F},
    {XK_KP_Enter, 0x0D},     {XK_KP_Home, 0x24},     {XK_KP_Left, 0x25},     {XK_KP_Up, 0x26},
    {XK_KP_Right, 0x27},     {XK_KP_Down, 0x28},     {XK_KP_Prior, 0x21},    {XK_KP_Next, 0x22},
    {XK_KP_End, 0x23},       {XK_KP_Begin, 0x0C},    {XK_KP_Insert, 0x2D},   {XK_KP_Delete, 0x2E},
});

struct Position {
  unsigned evdev;
  std::uint32_t scan;
};

// Kernel key codes whose set-1 scan code is not the code itself: the extended (0xE0) block, the
// Pause / Num Lock pair as the key table names them, and F13..F24.
constexpr std::array kPositions = std::to_array<Position>({
    {69, 0xE045},  {96, 0xE01C},  {97, 0xE01D},  {98, 0xE035},  {99, 0xE037},  {100, 0xE038}, {102, 0xE047},
    {103, 0xE048}, {104, 0xE049}, {105, 0xE04B}, {106, 0xE04D}, {107, 0xE04F}, {108, 0xE050}, {109, 0xE051},
    {110, 0xE052}, {111, 0xE053}, {119, 0x45},   {125, 0xE05B}, {126, 0xE05C}, {127, 0xE05D}, {183, 0x64},
    {184, 0x65},   {185, 0x66},   {186, 0x67},   {187, 0x68},   {188, 0x69},   {189, 0x6A},   {190, 0x6B},
    {191, 0x6C},   {192, 0x6D},   {193, 0x6E},   {194, 0x76},
});

// The main block, where the kernel's code is the scan code (Num Lock, 69, is listed above).
constexpr unsigned kLastPlainEvdev = 88;

unsigned long lower_latin(unsigned long keysym) {
  return keysym >= XK_A && keysym <= XK_Z ? keysym - XK_A + XK_a : keysym;
}

int vk_of_known_keysym(unsigned long keysym) {
  const KeyEntry* key = key_by_keysym(lower_latin(keysym));
  return key != nullptr ? key->vk : 0;
}

// The unshifted symbol of each group the server reports for `keycode` (group 1 first); an empty
// list when the server cannot be asked. A connection of its own per call: keys are pressed at human
// pace, and nothing outlives the call (no connection left open at exit, when the server may be gone).
std::vector<unsigned long> group_symbols_of(unsigned keycode) {
  const std::unique_ptr<x11::Connection> connection = x11::Connection::open("");
  if (connection == nullptr) return {};
  Display* display = connection->display();
  x11::ErrorTrap trap(*connection);
  int per_keycode = 0;
  KeySym* syms = XGetKeyboardMapping(display, static_cast<::KeyCode>(keycode), 1, &per_keycode);
  std::vector<unsigned long> groups;
  if (syms != nullptr && trap.replied()) {
    // The core map lists group 1 at columns 0 and 1 and group 2 at columns 2 and 3.
    for (int column = 0; column < per_keycode && column <= 2; column += 2) groups.push_back(syms[column]);
  }
  if (syms != nullptr) XFree(syms);
  return groups;
}

}  // namespace

int vk_of_key_symbols(unsigned keycode, unsigned long keysym, std::span<const unsigned long> group_symbols) {
  if (keycode < kMinKeycode || keycode > kMaxKeycode) return 0;
  for (const KeypadSym& pad : kKeypad) {
    if (pad.keysym == keysym) return pad.vk;
  }
  for (unsigned long symbol : group_symbols) {
    if (symbol == NoSymbol) continue;
    if (const int vk = vk_of_known_keysym(symbol)) return vk;
  }
  const KeyEntry* key = key_by_scan(scan_of_keycode(keycode));
  return key != nullptr ? key->vk : 0;
}

std::uint32_t scan_of_keycode(unsigned keycode) {
  if (keycode < kMinKeycode || keycode > kMaxKeycode) return 0;
  const unsigned evdev = keycode - kMinKeycode;
  for (const Position& position : kPositions) {
    if (position.evdev == evdev) return position.scan;
  }
  return evdev >= 1 && evdev <= kLastPlainEvdev ? evdev : 0;
}

unsigned keycode_of_scan(std::uint32_t scan) {
  if (scan == 0) return 0;
  for (unsigned keycode = kMinKeycode; keycode <= kMaxKeycode; ++keycode) {
    if (scan_of_keycode(keycode) == scan) return keycode;
  }
  return 0;
}

int windows_vk_of_key(std::uint32_t native_scan_code, std::uint32_t native_virtual_key) {
  if (native_scan_code < kMinKeycode || native_scan_code > kMaxKeycode) return 0;
  const std::vector<unsigned long> groups = group_symbols_of(native_scan_code);
  return vk_of_key_symbols(native_scan_code, native_virtual_key, groups);
}

}  // namespace platform
