#include "rules/needs_rules.h"

#include <algorithm>

#include "core/json.h"

namespace simgame {
namespace {
constexpr const char* kNeedNames[2] = {"food", "water"};
}

NeedsRules::NeedsRules(const NeedsSettings& settings, double now)
    : settings_(settings), restored_{now, now}, items_{settings.food, settings.water} {}

double NeedsRules::level(Need need, double now) const {
  const double rate = need == food ? settings_.food_rate : settings_.water_rate;
  return std::max(0.0, 100.0 - rate * std::max(0.0, now - restored_[need]));
}

scene::ChipLook NeedsRules::chip(Need need, double now) const {
  return level(need, now) < settings_.low ? scene::ChipLook::low : scene::ChipLook::normal;
}

void NeedsRules::advance(double now, const GameEvents& events) {
  for (Need need : {food, water}) {
    const bool low = level(need, now) < settings_.low;
    if (low && !low_[need]) events("need_low", {{"need", kNeedNames[need]}});
    low_[need] = low;
  }
}

void NeedsRules::use_slot(int slot, double now, const GameEvents& events) {
  if (slot != 1 && slot != 2) return;
  advance(now, events);
  const Need need = slot == 1 ? food : water;
  const bool had_item = items_[need] > 0;
  events("slot_used", {{"slot", slot}, {"had_item", had_item}, {"need", kNeedNames[need]}});
  if (!had_item) return;
  --items_[need];
  restored_[need] = now;
  low_[need] = false;
}

}  // namespace simgame
