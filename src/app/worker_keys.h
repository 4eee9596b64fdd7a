#pragma once
// Every key the worker's input object may press and hold. The input object presses no other key,
// and the GUI side releases all of them when a worker ended without releasing its input.
#include <algorithm>
#include <array>

#include "platform/vk_codes.h"

namespace app {

inline constexpr int kLineLockKey = platform::vk::kR;
inline constexpr int kOfferDeclineKey = platform::vk::kN;
inline constexpr int kFoodSlotKey = platform::vk::k1;
inline constexpr int kWaterSlotKey = platform::vk::k2;
// The bag transfer: stow the rod, open and close the inventory, take the rod back, Ctrl+click.
inline constexpr int kStowRodKey = platform::vk::kX;
inline constexpr int kInventoryKey = platform::vk::kI;
inline constexpr int kRodSlotKey = platform::vk::k5;
inline constexpr int kMoveModifierKey = platform::vk::kControl;
// The rod automation: open the equipment menu, close it again.
inline constexpr int kEquipmentMenuKey = platform::vk::kG;
inline constexpr int kCloseMenuKey = platform::vk::kEscape;

inline constexpr std::array<int, 10> kWorkerKeys{kLineLockKey,      kOfferDeclineKey, kFoodSlotKey, kWaterSlotKey,
                                                 kStowRodKey,       kInventoryKey,    kRodSlotKey,  kMoveModifierKey,
                                                 kEquipmentMenuKey, kCloseMenuKey};

constexpr bool is_worker_key(int vk) {
  return std::find(kWorkerKeys.begin(), kWorkerKeys.end(), vk) != kWorkerKeys.end();
}

}  // namespace app
