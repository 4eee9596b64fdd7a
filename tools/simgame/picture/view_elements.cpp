#include "picture/view_elements.h"

#include "scene/aim_rings.h"
#include "scene/bite_line.h"
#include "scene/line_readout.h"
#include "scene/scene.h"
#include "scene_reel/reel_hud.h"

namespace simgame {

void draw_view_elements(cv::Mat& frame, const GameView& view) {
  switch (view.stage) {
    case Stage::ready:
      scene::draw_cast_ready(frame, {0, 0});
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
