#pragma once
// Painted 1920 x 1080 frames for the scene guard and watcher tests: the fishing spot, the same
// spot with sensor noise, and another place (a pale sky over a shore with houses), which differs
// from the spot in the compared side areas.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "scene/scene.h"

namespace scene_frames {

inline cv::Mat fishing_spot(double noise_sigma = 0.0, std::uint64_t seed = 3) {
  scene::Scene s;
  s.distractors = 12;
  s.noise_sigma = noise_sigma;
  s.seed = seed;
  return scene::paint(s);
}

inline cv::Mat other_place() {
  cv::Mat background(1080, 1920, CV_8UC3);
  for (int y = 0; y < background.rows; ++y) {
    const double t = static_cast<double>(y) / background.rows;
    const cv::Scalar colour = t < 0.45 ? cv::Scalar(235 - 60 * t, 215 - 50 * t, 185 - 40 * t) : cv::Scalar(45, 60, 52);
    background.row(y).setTo(colour);
  }
  for (int x = 0; x < background.cols; x += 160) {
    const int height = 90 + (x * 7919 % 230);
    const cv::Scalar wall = (x / 160) % 2 ? cv::Scalar(40, 45, 70) : cv::Scalar(150, 170, 190);
    cv::rectangle(background, cv::Rect(x + 20, 486 - height, 110, height), wall, cv::FILLED);
  }
  scene::Scene s;
  s.background = background;
  s.distractors = 6;
  s.seed = 9;
  return scene::paint(s);
}

// `frame` resized as a game client of another size (area interpolation, as the painter does).
inline cv::Mat as_client(const cv::Mat& frame, cv::Size size) {
  cv::Mat client;
  cv::resize(frame, client, size, 0, 0, cv::INTER_AREA);
  return client;
}

}  // namespace scene_frames
