#pragma once
// The elements each stage of the simulated game shows, drawn over a reference frame.
#include <string>

#include <opencv2/core/mat.hpp>

#include "rules/game_view.h"

namespace simgame {

// Draws what `view`'s stage shows onto a B,G,R reference frame (1920 x 1080): the fishing-setup
// prompt with the white aim dot (ready), nothing (water), the aiming rings (cast_power), the hook
// word with the bite line and the line readout (waiting, bite), the reel word with the reel HUD
// (reel), the keep-or-release dialog (result).
void draw_view_elements(cv::Mat& frame, const GameView& view);

// A view of `stage` with representative content, for still pictures and tests: a green ring on
// the target (cast_power), small pulses on the bite line (waiting) and a large wave just before
// the needle (bite), the reel bar over the marker (reel).
GameView sample_view(Stage stage, bool inventory_full = false);

// Adds a chore state's representative content to `view`: "needs" (food low, water normal),
// "offer", "trap" (marker inside the zone), "title", "loss", "warning" (the rod is not assembled),
// "menu" (hook and bait missing), "list" (the bait list), "tooltip" (a bait row hovered) or
// "inventory"; another name adds nothing.
void add_sample_chore(GameView& view, const std::string& chore);

}  // namespace simgame
