#pragma once
// Decides whether the game's scene has changed for good. Each frame is reduced to a small blurred
// grey thumbnail and compared with a slowly adapting reference over two side areas of the upper
// picture; a change is reported only once the difference has stayed at or above a threshold for a
// minimum time. Pure logic: the caller supplies every time, the guard never reads a clock.
#include <optional>

#include <opencv2/core/mat.hpp>

namespace vision {

// Thumbnail size in cells.
inline constexpr int kThumbnailWidth = 64;
inline constexpr int kThumbnailHeight = 36;

// The frame (8-bit B,G,R, any size) as a 36 x 64 CV_32F grid of blurred grey levels (0..255):
// grey conversion, area resize on 8 bits, then a 3 x 3 Gaussian blur (sigma from the kernel size).
cv::Mat thumbnail(const cv::Mat& frame);

// The compared cells (CV_8U, 36 x 64, 1 = compared): the upper 19 rows without the central band
// of columns 21..41 and without the top-left (10 x 16) and top-right (4 x 16) corner blocks.
// 593 cells. Built once.
const cv::Mat& MASK();

// Mean absolute difference of the two thumbnails over the compared cells after each has had its
// own mean over those cells taken away, in grey levels: a uniform brightness shift scores 0.
double difference(const cv::Mat& a, const cv::Mat& b);

class SceneGuard {
 public:
  explicit SceneGuard(double threshold = 20.0, double hold = 3.0);

  // Forgets the reference and any pending change, and ends a suspension.
  void reset();
  // Until now + seconds (never earlier than an end already set) observations only re-take the
  // reference; a pending change is dropped.
  void suspend(double now, double seconds = 6.0);
  // The score of a change confirmed by this observation, or nullopt. A change is confirmed by the
  // first observation at least `hold` seconds after the first of an unbroken run of observations
  // scoring at least `threshold`; it then becomes the new reference.
  std::optional<double> observe(const cv::Mat& frame, double now);
  // The same for a frame already reduced by `thumbnail`, which a caller can make outside its lock.
  std::optional<double> observe_thumbnail(cv::Mat current, double now);

 private:
  double threshold_;
  double hold_;
  cv::Mat reference_;  // empty: no reference
  std::optional<double> changed_since_;
  double suspended_until_ = 0.0;
};

}  // namespace vision
