#include "scene_reel/reel_hud.h"

#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace scene {
namespace {

// The anchor-relative box in frame pixels, clipped to the frame.
cv::Rect frame_box(const cv::Mat& frame, cv::Point anchor, int u, int v, int width, int height) {
  return cv::Rect(anchor.x + u, anchor.y + v, width, height) & cv::Rect(0, 0, frame.cols, frame.rows);
}

void blend(cv::Mat& frame, const cv::Rect& box, const cv::Scalar& colour, double opacity) {
  if (box.empty()) return;
  cv::Mat roi = frame(box);
  if (opacity >= 1.0) {
    roi.setTo(colour);
    return;
  }
  const cv::Mat plate(roi.size(), roi.type(), colour);
  cv::addWeighted(plate, opacity, roi, 1.0 - opacity, 0.0, roi);
}

void draw_icon(cv::Mat& frame, cv::Point centre, const cv::Scalar& colour) {
  cv::ellipse(frame, centre - cv::Point(2, 0), cv::Size(8, 4), 0.0, 0.0, 360.0, colour, cv::FILLED, cv::LINE_8);
  const std::vector<cv::Point> tail{centre + cv::Point(5, 0), centre + cv::Point(10, -4), centre + cv::Point(10, 4)};
  cv::fillConvexPoly(frame, tail, colour, cv::LINE_8);
}

}  // namespace

cv::Scalar marker_bgr(MarkerColour colour) {
  switch (colour) {
    case MarkerColour::red:
      return {40, 40, 220};
    case MarkerColour::yellow:
      return {30, 200, 230};
    case MarkerColour::green:
      return {60, 210, 60};
  }
  return {40, 40, 220};
}

void draw_reel_hud(cv::Mat& frame, const ReelHud& hud) {
  CV_Assert(frame.type() == CV_8UC3);
  const cv::Point a = hud.anchor;
  if (hud.panel) blend(frame, frame_box(frame, a, -50, -65, 300, 60), hud.panel_colour, hud.panel_opacity);
  if (hud.track)
    blend(frame, frame_box(frame, a, hud.track_left, hud.track_top, hud.track_width, hud.track_height),
          hud.track_colour, 1.0);
  if (hud.bar)
    blend(frame, frame_box(frame, a, hud.bar_left, hud.bar_top, hud.bar_width, hud.bar_height), hud.bar_colour,
          hud.bar_opacity);
  if (hud.stripe)
    blend(frame, frame_box(frame, a, hud.stripe_left, hud.stripe_top, hud.stripe_width, hud.stripe_height),
          cv::Scalar::all(hud.stripe_grey), 1.0);
  if (hud.marker)
    blend(frame, frame_box(frame, a, hud.marker_left, hud.marker_top, hud.marker_width, hud.marker_height),
          hud.marker_tint.value_or(marker_bgr(hud.marker_colour)), 1.0);
  if (hud.fish_icon) {
    const int centre_u = hud.marker_left + hud.marker_width / 2;
    const int centroid_v = hud.marker_top + hud.marker_height / 2;
    draw_icon(frame, a + cv::Point(centre_u, centroid_v - hud.icon_lift), hud.icon_colour);
  }
  if (hud.progress > 0.0) {
    const int length = static_cast<int>(std::nearbyint(std::fmin(hud.progress, 1.0) * 300.0));
    blend(frame, frame_box(frame, a, -50, hud.progress_top, length, hud.progress_height),
          marker_bgr(hud.progress_colour), 1.0);
  }
}

cv::Rect marker_crop_box(const ReelHud& hud) {
  return {hud.marker_left + 50, hud.marker_top + 65, hud.marker_width, hud.marker_height};
}

void add_reel_noise(cv::Mat& frame, const ReelHud& hud, double sigma, std::uint64_t seed) {
  CV_Assert(frame.type() == CV_8UC3);
  const cv::Rect area = frame_box(frame, hud.anchor, -150, -150, 500, 180);
  if (area.empty()) return;
  cv::Mat roi = frame(area);
  cv::Mat noise(roi.size(), CV_16SC3);
  cv::RNG(seed).fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(sigma));
  cv::Mat wide;
  roi.convertTo(wide, CV_16SC3);
  wide += noise;
  wide.convertTo(roi, CV_8UC3);
}

}  // namespace scene
