#include "picture/view_elements.h"

#include "core/json.h"
#include "rules/rod_menu_rules.h"
#include "rules/rod_rules.h"
#include "scene/aim_rings.h"
#include "scene/bite_line.h"
#include "scene/line_readout.h"
#include "scene/rod_screens.h"
#include "scene/scene.h"
#include "scene_reel/reel_hud.h"

namespace simgame {

namespace {

// What the chores show, over the stage's elements; the inventory screen covers everything.
void draw_chores(cv::Mat& frame, const ChoreView& c) {
  if (!c.catch_title.empty()) scene::draw_catch_title(frame, c.catch_title, {0, 0});
  if (!c.loss_message.empty()) scene::draw_loss_message(frame, c.loss_message, scene::kLossMessageAt);
  scene::draw_need_chip(frame, scene::kFoodChip, c.food_chip, false);
  scene::draw_need_chip(frame, scene::kWaterChip, c.water_chip, true);
  if (c.trap) scene::draw_trap_strip(frame, *c.trap);
  if (c.offer) scene::draw_offer_prompt(frame, *c.offer);
  if (c.rod_menu) scene::draw_rod_menu(frame, *c.rod_menu);
  if (c.rod_tooltip) scene::draw_rod_tooltip(frame, *c.rod_tooltip);
  if (c.inventory) scene::draw_inventory(frame, *c.inventory);
}

}  // namespace

void draw_view_elements(cv::Mat& frame, const GameView& view) {
  switch (view.stage) {
    case Stage::ready:
      if (!view.chores.cast_prompt_hidden) scene::draw_cast_ready(frame, {0, 0});
      if (view.chores.rod_warning) scene::draw_rod_warning(frame, scene::kRodWarningAt);
      scene::draw_aim_dot(frame, scene::AimDot::white);
      break;
    case Stage::water:
      break;
    case Stage::cast_power:
      scene::draw_aim_rings(frame, view.rings);
      break;
    case Stage::waiting:
    case Stage::bite: {
      const cv::Point anchor = scene::default_word_anchor("hook");
      scene::draw_word(frame, {"hook", anchor});
      scene::draw_bite_line(frame, anchor, view.bite_line);
      scene::draw_line_readout(frame, anchor, view.readout);
      break;
    }
    case Stage::reel:
      scene::draw_word(frame, {"reel", scene::default_word_anchor("reel")});
      scene::draw_reel_hud(frame, view.reel);
      break;
    case Stage::result:
      scene::draw_choice_dialog(frame, {0, 0}, {0, 0}, view.inventory_full);
      break;
  }
  draw_chores(frame, view.chores);
}

GameView sample_view(Stage stage, bool inventory_full) {
  GameView view;
  view.stage = stage;
  // Shapes and shades as the rules draw them: pulses 4 x 7 in grey 200, large humps 40 x 28 in 180.
  const std::vector<scene::BiteWave> pulses{scene::flat_wave(60, 4, 7, 200), scene::flat_wave(230, 4, 7, 200)};
  switch (stage) {
    case Stage::cast_power:
      view.rings.target_radius = 40;
      view.rings.ring_radius = 42;
      view.rings.ring_colour = scene::RingColour::green;
      break;
    case Stage::waiting:
      view.bite_line.waves = pulses;
      view.readout.text = "2.4m/150.0m";
      view.readout.locked = false;
      break;
    case Stage::bite:
      view.bite_line.waves = pulses;
      view.bite_line.waves.push_back(scene::hump_wave(150, 40, 28, 180));
      view.readout.text = "1.5m/150.0m";
      view.readout.locked = true;
      break;
    case Stage::reel:
      view.reel.progress = 0.55;
      break;
    case Stage::result:
      view.inventory_full = inventory_full;
      break;
    case Stage::ready:
    case Stage::water:
      break;
  }
  return view;
}

}  // namespace simgame

namespace simgame {

namespace {

// The equipment menu with the hook and the bait missing ("menu"), the bait list scrolled down to
// its junk rows ("list"), and the unscrolled list with the pointer over its first row ("tooltip").
void add_sample_rod_menu(ChoreView& c, const std::string& chore) {
  RodSettings settings;
  settings.on = true;
  settings.bait = 0;
  RodRules rod(settings);
  rod.fish_lost(true, [](const std::string&, const core::Json&) {});
  RodMenuRules menu(settings);
  const GameEvents ignore = [](const std::string&, const core::Json&) {};
  menu.open(rod, ignore);
  if (chore != "menu") menu.press(cv::Point2d(scene::rod_slot_rect(4, {0, 0}).tl()) + cv::Point2d(4, 4), rod, ignore);
  if (chore == "list") menu.wheel(2);  // down to the junk rows
  if (chore == "tooltip") menu.pointer(cv::Point2d(scene::rod_row_rect(4, {0, 0}, 0).tl()) + cv::Point2d(8, 8));
  c.rod_menu = menu.screen(rod);
  c.rod_tooltip = menu.tooltip();
  c.cast_prompt_hidden = true;
}

}  // namespace

void add_sample_chore(GameView& view, const std::string& chore) {
  ChoreView& c = view.chores;
  if (chore == "needs") {
    c.food_chip = scene::ChipLook::low;
    c.water_chip = scene::ChipLook::normal;
  } else if (chore == "offer") {
    c.offer = scene::OfferPrompt{{330, -260}, false, 480};
  } else if (chore == "trap") {
    c.trap = scene::TrapStrip{480, 560, 510, 4, true};
    c.cast_prompt_hidden = true;
  } else if (chore == "title") {
    c.catch_title = {"Плітка", "0,85 кг"};
  } else if (chore == "loss") {
    c.loss_message = "Волосінь обірвалася";
  } else if (chore == "warning") {
    c.rod_warning = true;
    c.cast_prompt_hidden = true;
  } else if (chore == "menu" || chore == "list" || chore == "tooltip") {
    add_sample_rod_menu(c, chore);
  } else if (chore == "inventory") {
    scene::Inventory inv;
    inv.items = {{scene::InventoryPlace::pockets, 0, 0, 2, {0, 0}},
                 {scene::InventoryPlace::pockets, 1, 0, 0, {0, 0}},
                 {scene::InventoryPlace::pockets, 2, 0, 3, {0, 0}},
                 {scene::InventoryPlace::backpack, 0, 0, -1, {0, 0}},
                 {scene::InventoryPlace::backpack, 1, 0, 1, {0, 0}}};
    inv.pockets_readout = "1.9/40";
    inv.backpack_readout = "0.6/25";
    c.inventory = inv;
  }
}

}  // namespace simgame
