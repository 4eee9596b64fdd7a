#pragma once
// The simulated game's picture: a GameView painted as the game client shows it, ready to be put
// into an X image. The water with its distractors is painted once; every frame copies it, draws the
// stage's elements at reference geometry, scales the frame to the client size (area interpolation
// when shrinking, bilinear when enlarging, as scene::paint does), turns it into 32-bit B,G,R,X
// pixels and adds fresh noise. After the first frame nothing is allocated.
#include <cstdint>

#include <opencv2/core/mat.hpp>

#include "picture/noise_bank.h"
#include "rules/game_view.h"

namespace simgame {

struct PictureSettings {
  cv::Size client{1920, 1080};  // client area of the game window
  double noise_sigma = 0.0;     // Gaussian noise per channel, 8-bit units, fresh every frame
  int distractors = 0;          // grey words and boxes on the water, under every element
  std::uint64_t seed = 1;       // distractors and noise
};

class GamePicture {
 public:
  explicit GamePicture(const PictureSettings& settings);

  // Paints `view` into `out` as a client-size CV_8UC4 picture (bytes B, G, R, X). `out` keeps its
  // buffer when it already has that size and type, also when it wraps memory it does not own.
  void paint(const GameView& view, cv::Mat& out);

  cv::Size client_size() const { return settings_.client; }

  // From now on paints over another water picture: darker, with other distractors, as when the
  // player's place in the game has changed.
  void change_scene();

 private:
  PictureSettings settings_;
  cv::Mat base_;       // water and distractors, reference size, B,G,R
  cv::Mat reference_;  // the frame being painted, reference size
  cv::Mat client_;     // the frame at the client size, B,G,R
  NoiseBank noise_;
};

}  // namespace simgame
