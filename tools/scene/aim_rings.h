#pragma once
// The aiming rings of the cast-power phase: a thin light target ring and a thicker green or orange
// ring around a common centre near the aim point.
#include <opencv2/core/mat.hpp>

namespace scene {

enum class RingColour { green, orange };

struct AimRings {
  cv::Point2d center{960.0, 520.0};  // the game keeps it within 7 px of (960, 520) on each axis
  int target_radius = 40;            // 0: no target ring
  double target_cover = 1.0;         // part of the circle drawn, 0..1
  int ring_radius = 60;              // 0: no coloured ring
  RingColour ring_colour = RingColour::green;
  double ring_cover = 1.0;  // part of the circle drawn, 0..1
  int target_thickness = 2;
  int ring_thickness = 4;
};

// Draws the rings onto a B, G, R reference frame. A partial ring is an arc that starts at the
// direction of +x and runs towards +y (clockwise on screen) over its cover of the full circle.
void draw_aim_rings(cv::Mat& frame, const AimRings& rings);

// The colours drawn (B, G, R).
cv::Scalar target_ring_colour();
cv::Scalar ring_colour_bgr(RingColour colour);

}  // namespace scene
