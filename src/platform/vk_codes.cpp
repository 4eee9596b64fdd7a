#include "platform/vk_codes.h"

#include <X11/keysym.h>

#include <algorithm>
#include <array>

namespace platform {
namespace {

constexpr std::array kKeys = std::to_array<KeyEntry>({
    {0x08, 0x0E, XK_BackSpace},   {0x09, 0x0F, XK_Tab},         {0x0D, 0x1C, XK_Return},
    {0x10, 0x2A, XK_Shift_L},     {0x11, 0x1D, XK_Control_L},   {0x12, 0x38, XK_Alt_L},
    {0x13, 0x45, XK_Pause},       {0x14, 0x3A, XK_Caps_Lock},   {0x1B, 0x01, XK_Escape},
    {0x20, 0x39, XK_space},       {0x21, 0xE049, XK_Prior},     {0x22, 0xE051, XK_Next},
    {0x23, 0xE04F, XK_End},       {0x24, 0xE047, XK_Home},      {0x25, 0xE04B, XK_Left},
    {0x26, 0xE048, XK_Up},        {0x27, 0xE04D, XK_Right},     {0x28, 0xE050, XK_Down},
    {0x2C, 0xE037, XK_Print},     {0x2D, 0xE052, XK_Insert},    {0x2E, 0xE053, XK_Delete},
    {0x30, 0x0B, XK_0},           {0x31, 0x02, XK_1},           {0x32, 0x03, XK_2},
    {0x33, 0x04, XK_3},           {0x34, 0x05, XK_4},           {0x35, 0x06, XK_5},
    {0x36, 0x07, XK_6},           {0x37, 0x08, XK_7},           {0x38, 0x09, XK_8},
    {0x39, 0x0A, XK_9},           {0x41, 0x1E, XK_a},           {0x42, 0x30, XK_b},
    {0x43, 0x2E, XK_c},           {0x44, 0x20, XK_d},           {0x45, 0x12, XK_e},
    {0x46, 0x21, XK_f},           {0x47, 0x22, XK_g},           {0x48, 0x23, XK_h},
    {0x49, 0x17, XK_i},           {0x4A, 0x24, XK_j},           {0x4B, 0x25, XK_k},
    {0x4C, 0x26, XK_l},           {0x4D, 0x32, XK_m},           {0x4E, 0x31, XK_n},
    {0x4F, 0x18, XK_o},           {0x50, 0x19, XK_p},           {0x51, 0x10, XK_q},
    {0x52, 0x13, XK_r},           {0x53, 0x1F, XK_s},           {0x54, 0x14, XK_t},
    {0x55, 0x16, XK_u},           {0x56, 0x2F, XK_v},           {0x57, 0x11, XK_w},
    {0x58, 0x2D, XK_x},           {0x59, 0x15, XK_y},           {0x5A, 0x2C, XK_z},
    {0x5B, 0xE05B, XK_Super_L},   {0x5C, 0xE05C, XK_Super_R},   {0x5D, 0xE05D, XK_Menu},
    {0x60, 0x52, XK_KP_0},        {0x61, 0x4F, XK_KP_1},        {0x62, 0x50, XK_KP_2},
    {0x63, 0x51, XK_KP_3},        {0x64, 0x4B, XK_KP_4},        {0x65, 0x4C, XK_KP_5},
    {0x66, 0x4D, XK_KP_6},        {0x67, 0x47, XK_KP_7},        {0x68, 0x48, XK_KP_8},
    {0x69, 0x49, XK_KP_9},        {0x6A, 0x37, XK_KP_Multiply}, {0x6B, 0x4E, XK_KP_Add},
    {0x6D, 0x4A, XK_KP_Subtract}, {0x6E, 0x53, XK_KP_Decimal},  {0x6F, 0xE035, XK_KP_Divide},
    {0x70, 0x3B, XK_F1},          {0x71, 0x3C, XK_F2},          {0x72, 0x3D, XK_F3},
    {0x73, 0x3E, XK_F4},          {0x74, 0x3F, XK_F5},          {0x75, 0x40, XK_F6},
    {0x76, 0x41, XK_F7},          {0x77, 0x42, XK_F8},          {0x78, 0x43, XK_F9},
    {0x79, 0x44, XK_F10},         {0x7A, 0x57, XK_F11},         {0x7B, 0x58, XK_F12},
    {0x7C, 0x64, XK_F13},         {0x7D, 0x65, XK_F14},         {0x7E, 0x66, XK_F15},
    {0x7F, 0x67, XK_F16},         {0x80, 0x68, XK_F17},         {0x81, 0x69, XK_F18},
    {0x82, 0x6A, XK_F19},         {0x83, 0x6B, XK_F20},         {0x84, 0x6C, XK_F21},
    {0x85, 0x6D, XK_F22},         {0x86, 0x6E, XK_F23},         {0x87, 0x76, XK_F24},
    {0x90, 0xE045, XK_Num_Lock},  {0x91, 0x46, XK_Scroll_Lock}, {0xA0, 0x2A, XK_Shift_L},
    {0xA1, 0x36, XK_Shift_R},     {0xA2, 0x1D, XK_Control_L},   {0xA3, 0xE01D, XK_Control_R},
    {0xA4, 0x38, XK_Alt_L},       {0xA5, 0xE038, XK_Alt_R},     {0xBA, 0x27, XK_semicolon},
    {0xBB, 0x0D, XK_equal},       {0xBC, 0x33, XK_comma},       {0xBD, 0x0C, XK_minus},
    {0xBE, 0x34, XK_period},      {0xBF, 0x35, XK_slash},       {0xC0, 0x29, XK_grave},
    {0xDB, 0x1A, XK_bracketleft}, {0xDC, 0x2B, XK_backslash},   {0xDD, 0x1B, XK_bracketright},
    {0xDE, 0x28, XK_apostrophe},  {0xE2, 0x56, XK_less},
});

static_assert(std::is_sorted(kKeys.begin(), kKeys.end(),
                             [](const KeyEntry& a, const KeyEntry& b) { return a.vk < b.vk; }));

bool is_generic_modifier(int vk) { return vk == vk::kShift || vk == vk::kControl || vk == vk::kAlt; }

}  // namespace

std::span<const KeyEntry> key_table() { return kKeys; }

const KeyEntry* key_by_vk(int vk) {
  auto it = std::lower_bound(kKeys.begin(), kKeys.end(), vk, [](const KeyEntry& k, int v) { return k.vk < v; });
  return it != kKeys.end() && it->vk == vk ? &*it : nullptr;
}

const KeyEntry* key_by_scan(std::uint32_t scan) {
  for (const KeyEntry& k : kKeys)
    if (k.scan == scan && !is_generic_modifier(k.vk)) return &k;
  return nullptr;
}

const KeyEntry* key_by_keysym(unsigned long keysym) {
  for (const KeyEntry& k : kKeys)
    if (k.keysym == keysym && !is_generic_modifier(k.vk)) return &k;
  return nullptr;
}

std::uint32_t map_virtual_key(int vk) {
  const KeyEntry* k = key_by_vk(vk);
  return k ? (k->scan & 0xFFu) : 0u;
}

std::vector<int> physical_keys(int vk) {
  switch (vk) {
    case vk::kShift:
      return {0xA0, 0xA1};
    case vk::kControl:
      return {0xA2, 0xA3};
    case vk::kAlt:
      return {0xA4, 0xA5};
    default:
      return {vk};
  }
}

bool is_mouse_button(int vk) {
  return vk == vk::kLeftButton || vk == vk::kRightButton || vk == vk::kMiddleButton || vk == vk::kXButton1 ||
         vk == vk::kXButton2;
}

}  // namespace platform
