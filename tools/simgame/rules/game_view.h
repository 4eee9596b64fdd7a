#pragma once
// What the simulated game shows at one moment, in the reference geometry of the scene painter
// (1920 x 1080), and the settings of its rules. The rules (game_rules.h) fill a GameView; the
// picture (game_picture.h) paints one.
#include <cstdint>
#include <string_view>
#include <vector>

#include "rules/chore_view.h"
#include "scene/aim_rings.h"
#include "scene/bite_line.h"
#include "scene/line_readout.h"
#include "scene_reel/reel_hud.h"

namespace simgame {

// The game's states, in the order of a fishing cycle. "water" is the plain water the game shows
// for a moment between two other states.
enum class Stage { ready, water, cast_power, waiting, bite, reel, result };

// "ready", "water", "cast_power", "waiting", "bite", "reel", "result".
std::string_view stage_name(Stage stage);

struct GameView {
  Stage stage = Stage::ready;
  // cast_power: the aiming rings (target ring and the growing coloured ring).
  scene::AimRings rings;
  // waiting and bite: the hook word at its default anchor, the bite line and the line readout.
  scene::BiteLine bite_line;
  scene::LineReadout readout;
  // reel: the reel word at its default anchor and the reel HUD.
  scene::ReelHud reel;
  // result: the keep-or-release dialog, with the orange band when the inventory is full.
  bool inventory_full = false;
  // What the chores show over the stage (nothing when every chore is off).
  ChoreView chores;
};

struct RulesSettings {
  std::uint64_t seed = 1;
  double transition_seconds = 0.3;  // plain water between two states

  // Cast power: the coloured ring grows from start to end radius; it is green while within the
  // tolerance of the target radius, orange otherwise. A press while green casts well; any other
  // press, or the ring reaching its end radius, loses the cast.
  int target_radius = 40;
  int ring_start_radius = 20;
  int ring_end_radius = 100;
  double ring_speed = 40.0;  // px/s
  int cast_tolerance = 6;    // px

  // Waiting: the line runs out from 0 m until the R key locks it; small pulses run along the
  // bite line; after a random delay the large waves come (the bite).
  double line_speed = 0.8;      // m/s
  double line_maximum = 150.0;  // m
  double bite_delay_min = 2.8;  // s from the start of waiting to the first large wave
  double bite_delay_max = 4.0;

  // Bite: large waves (hump, 40 columns, height 28, shade 180) enter at the strip's right end and
  // run leftwards at a random speed; a press with a large wave's apex within the tolerance of the
  // needle hooks the fish; any other press, or the last wave passing, misses the bite.
  double wave_speed_min = 200.0;  // px/s
  double wave_speed_max = 320.0;
  int large_waves_min = 2;
  int large_waves_max = 3;
  int hook_tolerance = 22;  // columns between the apex and the needle
  // Bites (counted from 1) from whose start the game takes no press until the first press on the
  // ready stage that follows, as when the player's pointer rests over another window: the bite is
  // missed and the next cast press is lost as well.
  std::vector<int> deaf_bites;

  // Reel: holding the left button accelerates the bar right, releasing lets it fall back left;
  // the track's ends stop it. The marker wanders; the progress fills while the bar covers the
  // marker and drains otherwise: full is a catch, empty a lost fish.
  double reel_push = 1500.0;    // px/s^2 while held
  double reel_return = 1500.0;  // px/s^2 while released
  double reel_drag = 3.0;       // 1/s
  double marker_speed = 45.0;   // px/s at most
  double progress_start = 0.3;
  double progress_fill = 0.3;    // per second while covered
  double progress_drain = 0.15;  // per second while not covered

  // Result: the dialog; a click on either button returns to ready.
  bool inventory_full = false;

  // Forced losses: with lose_every N > 0, every N-th hooked fish gets away after that long in the
  // reel stage, whatever the player does.
  int lose_every = 0;
  double forced_loss_after = 1.5;  // s
};

}  // namespace simgame
