#pragma once
// A painted 1920x1080 reference frame as the engine gets it from a game client of another size:
// sensor-like noise added, shown in the client, grabbed and scaled back to the reference frame.
#include <cstdint>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace test_support {

// Gaussian noise of `noise_sigma` (drawn from `seed`), then resized to `client` (area
// interpolation when shrinking, linear when enlarging) and back to 1920x1080. `upscaled`: the
// client's picture is stretched back linearly, as a window showing a smaller picture enlarged.
inline cv::Mat as_grabbed(const cv::Mat& painted, cv::Size client, double noise_sigma, std::uint64_t seed,
                          bool upscaled = false) {
  cv::Mat noise(painted.size(), CV_16SC3);
  cv::RNG(seed).fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(noise_sigma));
  cv::Mat wide, noisy;
  painted.convertTo(wide, CV_16SC3);
  wide += noise;
  wide.convertTo(noisy, CV_8UC3);
  cv::Mat shown, reference;
  cv::resize(noisy, shown, client, 0, 0, client.width < noisy.cols ? cv::INTER_AREA : cv::INTER_LINEAR);
  cv::resize(shown, reference, cv::Size(1920, 1080), 0, 0, upscaled ? cv::INTER_LINEAR : cv::INTER_AREA);
  return reference;
}

}  // namespace test_support
