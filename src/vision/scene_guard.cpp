#include "vision/scene_guard.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace vision {
namespace {

// Fractions of the thumbnail's height or width, truncated toward zero as the products fall
// (36 x 0.3 is just under 10.8, so the top-left block has 10 rows).
int cells(int size, double fraction) { return static_cast<int>(size * fraction); }

cv::Mat build_mask() {
  constexpr int h = kThumbnailHeight;
  constexpr int w = kThumbnailWidth;
  cv::Mat mask = cv::Mat::zeros(h, w, CV_8U);
  mask.rowRange(0, cells(h, 0.55)).setTo(1);
  mask.colRange(cells(w, 0.33), cells(w, 0.67)).setTo(0);
  mask(cv::Range(0, cells(h, 0.12)), cv::Range(cells(w, 0.75), w)).setTo(0);
  mask(cv::Range(0, cells(h, 0.3)), cv::Range(0, cells(w, 0.25))).setTo(0);
  return mask;
}

}  // namespace

cv::Mat thumbnail(const cv::Mat& frame) {
  cv::Mat grey, small, cells;
  cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
  cv::resize(grey, small, cv::Size(kThumbnailWidth, kThumbnailHeight), 0, 0, cv::INTER_AREA);
  small.convertTo(cells, CV_32F);
  cv::GaussianBlur(cells, cells, cv::Size(3, 3), 0);
  return cells;
}

const cv::Mat& MASK() {
  static const cv::Mat mask = build_mask();
  return mask;
}

double difference(const cv::Mat& a, const cv::Mat& b) {
  CV_Assert(a.type() == CV_32F && b.type() == CV_32F && a.size() == MASK().size() && b.size() == MASK().size());
  const cv::Mat& mask = MASK();
  double sum_a = 0.0, sum_b = 0.0;
  int count = 0;
  for (int y = 0; y < mask.rows; ++y) {
    const uchar* m = mask.ptr<uchar>(y);
    const float* pa = a.ptr<float>(y);
    const float* pb = b.ptr<float>(y);
    for (int x = 0; x < mask.cols; ++x) {
      if (!m[x]) continue;
      sum_a += pa[x];
      sum_b += pb[x];
      ++count;
    }
  }
  const double mean_a = sum_a / count;
  const double mean_b = sum_b / count;
  double total = 0.0;
  for (int y = 0; y < mask.rows; ++y) {
    const uchar* m = mask.ptr<uchar>(y);
    const float* pa = a.ptr<float>(y);
    const float* pb = b.ptr<float>(y);
    for (int x = 0; x < mask.cols; ++x) {
      if (m[x]) total += std::abs((pa[x] - mean_a) - (pb[x] - mean_b));
    }
  }
  return total / count;
}

SceneGuard::SceneGuard(double threshold, double hold) : threshold_(threshold), hold_(hold) { reset(); }

void SceneGuard::reset() {
  reference_.release();
  changed_since_.reset();
  suspended_until_ = 0.0;
}

void SceneGuard::suspend(double now, double seconds) {
  suspended_until_ = std::max(suspended_until_, now + seconds);
  changed_since_.reset();
}

std::optional<double> SceneGuard::observe(const cv::Mat& frame, double now) {
  return observe_thumbnail(thumbnail(frame), now);
}

std::optional<double> SceneGuard::observe_thumbnail(cv::Mat current, double now) {
  if (reference_.empty() || now < suspended_until_) {
    reference_ = std::move(current);
    return std::nullopt;
  }
  const double score = difference(current, reference_);
  if (score < threshold_) {
    // Slow changes (light, weather) are absorbed into the reference.
    for (int y = 0; y < reference_.rows; ++y) {
      float* r = reference_.ptr<float>(y);
      const float* c = current.ptr<float>(y);
      for (int x = 0; x < reference_.cols; ++x) r[x] = 0.9f * r[x] + 0.1f * c[x];
    }
    changed_since_.reset();
    return std::nullopt;
  }
  if (!changed_since_) {
    changed_since_ = now;
    return std::nullopt;
  }
  if (now - *changed_since_ >= hold_) {
    reference_ = std::move(current);
    changed_since_.reset();
    return score;
  }
  return std::nullopt;
}

}  // namespace vision
