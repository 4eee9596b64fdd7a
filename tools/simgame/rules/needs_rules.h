#pragma once
// Hunger and thirst: each need falls from 100 at its rate from its last restore; below the low
// mark its chip turns red ("need_low" once per low spell). Key "1" uses the food slot and key "2"
// the water slot ("slot_used" {"slot", "had_item"}); an item restores its need to 100.
#include <array>

#include "rules/chore_events.h"
#include "rules/chore_settings.h"
#include "scene/side_task_elements.h"

namespace simgame {

class NeedsRules {
 public:
  enum Need { food = 0, water = 1 };

  NeedsRules(const NeedsSettings& settings, double now);

  void advance(double now, const GameEvents& events);
  // The quick slot 1 or 2 was used at `now`; another slot number does nothing.
  void use_slot(int slot, double now, const GameEvents& events);

  double level(Need need, double now) const;
  int items(Need need) const { return items_[need]; }
  scene::ChipLook chip(Need need, double now) const;

 private:
  NeedsSettings settings_;
  std::array<double, 2> restored_;  // when each need was last full
  std::array<int, 2> items_;
  std::array<bool, 2> low_{false, false};
};

}  // namespace simgame
