// Windows key codes of X key events over fake keyboard maps: the keypad by keysym and Num Lock, the
// Latin symbol of any group, the position for keys whose symbols the table lacks.
#include "platform/key_translation.h"

#include <gtest/gtest.h>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <vector>

#include "platform/vk_codes.h"

namespace platform {
namespace {

struct Case {
  const char* what;
  unsigned keycode;
  unsigned long keysym;               // of the event: active group and level
  std::vector<unsigned long> groups;  // unshifted symbol of each group of the map
  int vk;
};

TEST(KeyTranslation, KeyEventsOverFakeMaps) {
  const Case cases[] = {
      {"Z, us", 52, XK_z, {XK_z}, 0x5A},
      {"Z, us+ru with the Cyrillic group active", 52, XK_Cyrillic_ya, {XK_z, XK_Cyrillic_ya}, 0x5A},
      {"Z, ru alone: by position", 52, XK_Cyrillic_ya, {XK_Cyrillic_ya}, 0x5A},
      {"Z with an upper-case first group", 52, XK_Z, {XK_Z}, 0x5A},
      {"Shift+1 in ru types a quote", 10, XK_quotedbl, {XK_1, XK_1}, 0x31},
      {"keypad 7, Num Lock on", 79, XK_KP_7, {XK_KP_Home}, 0x67},
      {"keypad 7, Num Lock off", 79, XK_KP_Home, {XK_KP_Home}, 0x24},
      {"keypad plus", 86, XK_KP_Add, {XK_KP_Add}, 0x6B},
      {"keypad Enter", 104, XK_KP_Enter, {XK_KP_Enter}, 0x0D},
      {"keypad 5, Num Lock off", 84, XK_KP_Begin, {XK_KP_Begin}, 0x0C},
      {"keypad point, Num Lock off", 91, XK_KP_Delete, {XK_KP_Delete}, 0x2E},
      {"left Super", 133, XK_Super_L, {XK_Super_L}, 0x5B},
      {"Print", 107, XK_Print, {XK_Print}, 0x2C},
      {"F13 named XF86Tools: by position", 191, XF86XK_Tools, {XF86XK_Tools}, 0x7C},
      {"F24 without symbol", 202, 0, {}, 0x87},
      {"AltGr: by position, the right Alt", 108, XK_ISO_Level3_Shift, {XK_ISO_Level3_Shift}, 0xA5},
      {"Num Lock", 77, XK_Num_Lock, {XK_Num_Lock}, 0x90},
      {"Pause", 127, XK_Pause, {XK_Pause}, 0x13},
      {"right arrow without symbols", 114, 0, {}, 0x27},
      {"a media key", 172, XF86XK_AudioPlay, {XF86XK_AudioPlay}, 0},
      {"keycode below the X range", 7, XK_z, {XK_z}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vk_of_key_symbols(c.keycode, c.keysym, c.groups), c.vk) << c.what;
  }
}

TEST(KeyTranslation, PositionsRoundTripThroughTheKeyTable) {
  EXPECT_EQ(scan_of_keycode(52), 0x2Cu);
  EXPECT_EQ(scan_of_keycode(77), 0xE045u);  // Num Lock, not Pause
  EXPECT_EQ(scan_of_keycode(127), 0x45u);   // Pause
  EXPECT_EQ(scan_of_keycode(0), 0u);
  // Every key of the table that sits on the keyboard has a position that names it again.
  for (const KeyEntry& key : key_table()) {
    if (is_mouse_button(key.vk) || key.vk == vk::kShift || key.vk == vk::kControl || key.vk == vk::kAlt) continue;
    const unsigned keycode = keycode_of_scan(key.scan);
    ASSERT_NE(keycode, 0u) << key.vk;
    EXPECT_EQ(key_by_scan(scan_of_keycode(keycode))->vk, key.vk) << key.vk;
  }
}

TEST(KeyTranslation, FunctionKeysUpToF24AreInTheTable) {
  for (int n = 13; n <= 24; ++n) {
    const KeyEntry* key = key_by_vk(0x70 + n - 1);
    ASSERT_NE(key, nullptr) << n;
    EXPECT_EQ(key->keysym, XK_F1 + static_cast<unsigned long>(n - 1));
  }
}

}  // namespace
}  // namespace platform
