#pragma once
// What the game's chores show over a stage: the need chips, another player's offer, the trap
// strip, the catch title, a loss message and the inventory screen. Reference geometry.
#include <optional>
#include <string>
#include <vector>

#include "scene/inventory.h"
#include "scene/rod_screens.h"
#include "scene/side_task_elements.h"

namespace simgame {

struct ChoreView {
  scene::ChipLook food_chip = scene::ChipLook::hidden;
  scene::ChipLook water_chip = scene::ChipLook::hidden;
  std::optional<scene::OfferPrompt> offer;
  std::optional<scene::TrapStrip> trap;
  std::vector<std::string> catch_title;    // name and weight lines, at the result stage
  std::string loss_message;                // empty: none
  std::optional<scene::RodMenu> rod_menu;  // the equipment menu, when open
  std::optional<scene::RodTooltip> rod_tooltip;
  std::optional<scene::Inventory> inventory;  // the inventory screen, over everything else
  bool cast_prompt_hidden = false;            // the ready stage shows no cast prompt
  bool rod_warning = false;                   // the ready stage warns that the rod is not assembled
};

}  // namespace simgame
