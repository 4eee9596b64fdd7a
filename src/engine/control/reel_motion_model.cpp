#include "engine/control/reel_motion_model.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/core.hpp>

#include "core/pynum.h"

namespace engine {
namespace {

constexpr double kMaxGapSeconds = 0.12;    // a longer gap starts a new window
constexpr double kWindowSeconds = 0.18;    // samples older than this leave the window
constexpr double kMinSpanSeconds = 0.075;  // the fit needs at least this span
constexpr std::size_t kMinSamples = 5;
constexpr double kMaxResidualPixels = 1.25;
constexpr double kMinOpposingSpeed = 25.0;  // px/s against the push
constexpr double kMinBraking = 200.0;       // px/s^2, accepted measurements
constexpr double kMaxBraking = 5000.0;
constexpr std::size_t kMinEstimates = 3;
constexpr double kLearningRate = 0.2;

}  // namespace

void ReelMotionModel::observe(double position, double now, bool held, bool hold_moves_right, bool confidence) {
  if (!confidence) {
    samples_.clear();
    return;
  }
  if (!samples_.empty()) {
    const Sample& last = samples_.back();
    const double gap = now - last.time;
    // A jump of more than 6 px, or of 600 px/s over the gap when that allows more.
    if (gap > kMaxGapSeconds || now <= last.time || std::fabs(position - last.position) > std::max(6.0, 600.0 * gap)) {
      samples_.clear();
    }
  }
  samples_.push_back(Sample{now, position, held});
  while (!samples_.empty() && now - samples_.front().time > kWindowSeconds) samples_.pop_front();
  if (samples_.size() < kMinSamples || now - samples_.front().time < kMinSpanSeconds) return;
  for (std::size_t i = 0; i < samples_.size(); ++i) {
    if (samples_[i].held != samples_.front().held) return;
  }

  double braking = 0.0;
  if (!measure_braking(samples_.back().held, hold_moves_right, now, braking)) return;
  estimates_.push_back(braking);
  if (estimates_.size() < kMinEstimates) return;
  std::vector<double> values;
  values.reserve(estimates_.size());
  for (std::size_t i = 0; i < estimates_.size(); ++i) values.push_back(estimates_[i]);
  const double target = core::median_mean(std::move(values));
  deceleration_ =
      std::min(kMaxDeceleration, std::max(kMinDeceleration, deceleration_ + kLearningRate * (target - deceleration_)));
  ++updates_;
}

bool ReelMotionModel::measure_braking(bool held, bool hold_moves_right, double now, double& braking) const {
  // Ordinary least squares of p(t) = c0 + c1 t + c2 t^2 / 2 with t measured back from `now`.
  const int n = static_cast<int>(samples_.size());
  double a_data[20 * 3];
  double p_data[20];
  double c_data[3];
  for (int i = 0; i < n; ++i) {
    const double t = samples_[static_cast<std::size_t>(i)].time - now;
    a_data[i * 3 + 0] = 1.0;
    a_data[i * 3 + 1] = t;
    a_data[i * 3 + 2] = 0.5 * t * t;
    p_data[i] = samples_[static_cast<std::size_t>(i)].position;
  }
  const cv::Mat matrix(n, 3, CV_64F, a_data);
  const cv::Mat p(n, 1, CV_64F, p_data);
  cv::Mat fitted(3, 1, CV_64F, c_data);
  cv::solve(matrix, p, fitted, cv::DECOMP_SVD);

  double squares = 0.0;
  for (int i = 0; i < n; ++i) {
    const double err = a_data[i * 3] * fitted.at<double>(0) + a_data[i * 3 + 1] * fitted.at<double>(1) +
                       a_data[i * 3 + 2] * fitted.at<double>(2) - p_data[i];
    squares += err * err;
  }
  const double residual = std::sqrt(squares / n);
  const double velocity = fitted.at<double>(1);
  const double acceleration = fitted.at<double>(2);
  // The way the input of these samples pushes the bar.
  const double direction = held == hold_moves_right ? 1.0 : -1.0;
  if (residual > kMaxResidualPixels || velocity * direction >= -kMinOpposingSpeed || acceleration * direction <= 0.0) {
    return false;
  }
  braking = std::fabs(acceleration);
  return braking >= kMinBraking && braking <= kMaxBraking;
}

}  // namespace engine
