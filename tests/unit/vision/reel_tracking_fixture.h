#pragma once
// Painted reel HUD frames for the reel tracking tests: painted water, the HUD at its anchor, then
// Gaussian noise around it, so that a detector that only works on clean pixels fails.
#include <cstdint>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "scene/scene.h"
#include "scene_reel/reel_hud.h"

namespace reel_test {

inline void add_noise(cv::Mat& frame, cv::Point anchor, double sigma, std::uint64_t seed) {
  const cv::Rect area = cv::Rect(anchor.x - 450, anchor.y - 200, 1100, 300) & cv::Rect(0, 0, frame.cols, frame.rows);
  if (area.empty()) return;
  cv::Mat roi = frame(area);
  cv::Mat noise(roi.size(), CV_16SC3);
  cv::RNG rng(seed);
  rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(sigma));
  cv::Mat wide;
  roi.convertTo(wide, CV_16SC3);
  wide += noise;
  wide.convertTo(roi, CV_8UC3);
}

inline const cv::Mat& water() {
  static const cv::Mat frame = scene::paint(scene::Scene{});
  return frame;
}

// A dull shore of low saturation (the painted water is saturated blue, and a progress run that
// touches it merges with it in the searches that take saturated pixels of any hue).
inline const cv::Mat& shore() {
  static const cv::Mat frame = [] {
    scene::Scene s;
    s.background = cv::Mat(108, 192, CV_8UC3);
    for (int r = 0; r < 108; ++r)
      for (int c = 0; c < 192; ++c)
        s.background.at<cv::Vec3b>(r, c) =
            cv::Vec3b(static_cast<unsigned char>(70 + c / 4), static_cast<unsigned char>(80 + r / 3),
                      static_cast<unsigned char>(85 + (r + c) / 8));
    s.distractors = 12;
    return scene::paint(s);
  }();
  return frame;
}

// The HUD over painted water with noise of sigma 3 around it.
inline cv::Mat painted(const scene::ReelHud& hud, std::uint64_t seed = 7, const cv::Mat& base = water()) {
  cv::Mat frame = base.clone();
  scene::draw_reel_hud(frame, hud);
  add_noise(frame, hud.anchor, 3.0, seed);
  return frame;
}

// An opaque light bar, tinted so that it never passes for a neutral stripe.
inline scene::ReelHud opaque(scene::ReelHud hud) {
  hud.bar_colour = {150, 205, 215};
  hud.bar_opacity = 1.0;
  return hud;
}

// The default HUD with its bar at `bar_left` (anchor-relative) and the marker centred on the bar.
inline scene::ReelHud hud_with_bar(int bar_left, scene::MarkerColour colour = scene::MarkerColour::green) {
  scene::ReelHud hud;
  hud.bar_left = bar_left;
  hud.marker_colour = colour;
  hud.marker_left = bar_left + hud.bar_width / 2 - hud.marker_width / 2;
  return hud;
}

// A BGR colour whose OpenCV HSV hue is exactly `hue` (saturation 210 and value 220 unless given).
inline cv::Scalar bgr_of_hue(int hue, int saturation = 210, int value = 220) {
  cv::Mat hsv(1, 1, CV_8UC3, cv::Scalar(hue, saturation, value)), bgr;
  cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR);
  const cv::Vec3b c = bgr.at<cv::Vec3b>(0, 0);
  return {double(c[0]), double(c[1]), double(c[2])};
}

// Only the fish marker (and its icon, when set) of `hud`, to draw over a painted HUD.
inline scene::ReelHud marker_only(scene::ReelHud hud) {
  hud.panel = false;
  hud.track = false;
  hud.bar = false;
  hud.stripe = false;
  hud.progress = 0.0;
  return hud;
}

// Bar centre (anchor-relative) of a painted bar as the searches report it: the overlay and the
// paired-edge searches put a clean left edge one column early and keep the width.
inline double painted_centre(const scene::ReelHud& hud) { return hud.bar_left + hud.bar_width / 2.0; }

}  // namespace reel_test
