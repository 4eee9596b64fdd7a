#pragma once
// The best placement of a grey template over a grey image by normalised correlation coefficient
// (the scores of cv::matchTemplate with TM_CCOEFF_NORMED), without scoring every placement.
//
// The template is split into a grid of blocks. Its correlation with a window equals the
// correlation of its block means with the window's block sums plus that of its within-block
// detail with the window's within-block detail; by Cauchy-Schwarz the second part is at most the
// product of their norms. Block sums come from box-sum images, so this upper bound costs one
// multiply-add per block. A coarse grid bounds every placement, a finer one the placements still
// in the running, and only placements whose bound reaches the best score found so far are scored
// exactly, with integer sums. The answer is therefore the placement the full score map gives.
#include <memory>
#include <optional>
#include <vector>

#include <opencv2/core/mat.hpp>

namespace vision {

struct TemplatePeak {
  int x = 0;  // top-left corner of the placement
  int y = 0;
  double score = 0.0;
};

// An 8-bit grey image prepared for peak searches: integral images and box-sum images, made once
// and shared by every template searched over it. Keeps a view of the image, which must outlive
// this object.
class PeakImage {
 public:
  explicit PeakImage(const cv::Mat& gray);
  ~PeakImage();
  PeakImage(const PeakImage&) = delete;
  PeakImage& operator=(const PeakImage&) = delete;

 private:
  friend class PeakTemplate;
  struct Cache;
  // Sums of squared pixels of every w x h window (CV_64F, one per placement), made on first use.
  const cv::Mat& window_squares(int w, int h) const;

  cv::Mat gray_;
  cv::Mat gray16_;  // the pixels as 16-bit integers, for exact dot products
  cv::Mat sum_;     // CV_32S integral
  cv::Mat sqsum_;   // CV_64F integral of squares
  std::unique_ptr<Cache> cache_;
};

// One 8-bit grey template with its block grids.
class PeakTemplate {
 public:
  explicit PeakTemplate(const cv::Mat& templ);
  ~PeakTemplate();
  PeakTemplate(PeakTemplate&&) noexcept;
  PeakTemplate& operator=(PeakTemplate&&) noexcept;

  // The placement with the highest score, the first in scan order (top row first, then leftmost)
  // among equal scores, when that score is at least `min_score`; none otherwise, and none when
  // the template does not fit the image. Scores are exact (integer sums, one division), so they
  // agree with cv::matchTemplate's single-precision map to its rounding.
  std::optional<TemplatePeak> best(PeakImage& image, double min_score) const;

  // The exact score of one placement, which must lie inside the image.
  double score_at(const PeakImage& image, int x, int y) const;

  int cols() const { return templ_.cols; }
  int rows() const { return templ_.rows; }

 private:
  struct Grid;
  cv::Mat templ_;
  cv::Mat templ16_;  // the pixels as 16-bit integers, for the exact dot products
  long long sum_ = 0;
  long long sqsum_ = 0;
  double norm_ = 0.0;        // sqrt of the sum of squared deviations from the template's mean
  std::vector<Grid> grids_;  // coarse to fine
};

}  // namespace vision
