#pragma once
// The reeling minigame's HUD at a reel anchor: a dark backdrop, the dark track, the light bar (translucent or
// opaque), the coloured fish marker with the dark fish icon above it, the catch-progress strip and,
// as a distractor, a bright neutral stripe. Tests paint a base scene with scene::paint, draw this
// over it, then add noise; the simulated game animates it.
//
// Positions are relative to the anchor (x, y): a column u is image column x + u, a row v is image
// row y + v. The reel crop that the reel vision reads spans u = -50 .. 249 and v = -65 .. -6; the
// fish marker's centroid lies about 35 rows above the anchor.
#include <cstdint>
#include <optional>

#include <opencv2/core/mat.hpp>

#include "scene/scene_geometry.h"

namespace scene {

enum class MarkerColour { red, yellow, green };

// The HUD's saturated colours (BGR): red hue 0, yellow hue about 26, green hue 60 on OpenCV's scale.
cv::Scalar marker_bgr(MarkerColour colour);

struct ReelHud {
  cv::Point anchor = default_word_anchor("reel");

  // Dark backdrop over the whole reel crop, so that the saturated water of the scene does not pass
  // for a progress segment and the icon stands on an even ground.
  bool panel = true;
  cv::Scalar panel_colour{44, 40, 36};
  double panel_opacity = 0.85;

  // Track: the dark band the bar slides on (full crop width by default).
  bool track = true;
  int track_left = -50;
  int track_width = 300;
  int track_top = -44;
  int track_height = 19;
  cv::Scalar track_colour{52, 46, 40};

  // Bar: drawn as bar_colour blended over what lies beneath by bar_opacity (1.0: opaque).
  // The default is the translucent overlay look: every channel pulled toward grey 157.
  bool bar = true;
  int bar_left = 70;  // the default bar is centred on the default marker
  int bar_width = 62;
  int bar_top = -44;
  int bar_height = 19;
  double bar_opacity = 0.33;
  cv::Scalar bar_colour{157, 157, 157};

  // Bright neutral stripe distractor, drawn over the track and the bar.
  bool stripe = false;
  int stripe_left = -20;
  int stripe_width = 120;
  int stripe_top = -40;
  int stripe_height = 10;
  int stripe_grey = 235;

  // Fish marker: a saturated upright box; its default centroid is (100.5, -35) of the anchor.
  bool marker = true;
  MarkerColour marker_colour = MarkerColour::green;
  std::optional<cv::Scalar> marker_tint;  // replaces the palette colour when set
  int marker_left = 98;
  int marker_width = 6;
  int marker_top = -42;
  int marker_height = 15;

  // Dark fish icon centred `icon_lift` rows above the marker's centroid row, over its centre
  // column (body 17 x 9 with a tail to the right, about 21 x 9 in all).
  bool fish_icon = true;
  int icon_lift = 20;
  cv::Scalar icon_colour{25, 22, 20};

  // Catch-progress strip: a saturated run from u = -50, progress x 300 columns long; <= 0 draws none.
  double progress = 0.4;
  MarkerColour progress_colour = MarkerColour::green;
  int progress_top = -16;
  int progress_height = 5;
};

// Draws the HUD onto an 8-bit BGR frame; whatever falls outside the frame is clipped.
void draw_reel_hud(cv::Mat& frame, const ReelHud& hud);

// The marker's box in reel crop coordinates (crop column = u + 50, crop row = v + 65).
cv::Rect marker_crop_box(const ReelHud& hud);

// Adds Gaussian noise (per channel, 8-bit units, deterministic for a seed) over the HUD and its
// surroundings: 100 columns left and right of the reel crop, 85 rows above it and 30 below.
void add_reel_noise(cv::Mat& frame, const ReelHud& hud, double sigma, std::uint64_t seed);

}  // namespace scene
