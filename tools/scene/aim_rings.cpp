#include "scene/aim_rings.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace scene {
namespace {

constexpr int kShift = 4;  // fixed-point bits of the centre, so that it may lie between pixels
constexpr double kOne = 1 << kShift;

void arc(cv::Mat& frame, cv::Point2d center, int radius, double cover, cv::Scalar colour, int thickness) {
  if (radius <= 0 || cover <= 0.0) return;
  const cv::Point fixed(static_cast<int>(std::lround(center.x * kOne)), static_cast<int>(std::lround(center.y * kOne)));
  const cv::Size axes(radius << kShift, radius << kShift);
  cv::ellipse(frame, fixed, axes, 0.0, 0.0, 360.0 * std::min(cover, 1.0), colour, thickness, cv::LINE_AA, kShift);
}

}  // namespace

cv::Scalar target_ring_colour() { return {214, 222, 228}; }

cv::Scalar ring_colour_bgr(RingColour colour) {
  return colour == RingColour::green ? cv::Scalar(110, 210, 60) : cv::Scalar(30, 140, 245);
}

void draw_aim_rings(cv::Mat& frame, const AimRings& rings) {
  CV_Assert(frame.type() == CV_8UC3);
  arc(frame, rings.center, rings.ring_radius, rings.ring_cover, ring_colour_bgr(rings.ring_colour),
      rings.ring_thickness);
  arc(frame, rings.center, rings.target_radius, rings.target_cover, target_ring_colour(), rings.target_thickness);
}

}  // namespace scene
