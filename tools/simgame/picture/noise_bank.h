#pragma once
// Per-frame Gaussian noise for a picture of a fixed size, cheap enough for 60 frames a second: a
// few noise fields are drawn once, and each frame adds one of them rolled by a random offset, so
// that no two consecutive frames carry the same noise.
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace simgame {

class NoiseBank {
 public:
  static constexpr int kFields = 4;

  // Fields of `size` with Gaussian noise of `sigma` (8-bit units) in the first three bytes of each
  // pixel and none in the fourth, drawn from `seed`. A sigma of 0 or less makes an empty bank.
  NoiseBank(cv::Size size, double sigma, std::uint64_t seed);

  bool empty() const { return fields_.empty(); }

  // Adds a field other than the previous one, rolled by a random offset on both axes, to `frame`
  // (CV_8UC4 of the bank's size), saturating at 0 and 255. Nothing for an empty bank.
  void apply(cv::Mat& frame);

 private:
  cv::Size size_;
  std::vector<cv::Mat> fields_;  // CV_8SC4, the noise rounded and clipped to -128..127
  cv::RNG rng_;
  int last_ = -1;
};

}  // namespace simgame
