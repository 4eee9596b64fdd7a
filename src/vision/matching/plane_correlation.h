#pragma once
// The peaks of normalised correlation coefficient maps (cv::matchTemplate with TM_CCOEFF_NORMED,
// then the first maximum as cv::minMaxLoc finds it) of a few fixed templates over images of one
// fixed size, from power-of-two transforms in both directions made eight rows at a time
// (spectral::RowFft). The templates' spectra are made once. An image a little wider than a power
// of two is transformed in two parts of that width, its left and its right one, and each template
// is split into two column pieces, the left one matched over the left part and the right one over
// the right part; an image a little higher alike in rows (four parts when both). The products of
// the spectra are summed over the pieces, so one inverse transform per template remains, and only
// its rows that hold placements are finished.
#include <memory>
#include <mutex>
#include <vector>

#include <opencv2/core/mat.hpp>

namespace vision {

struct PlaneLayout;  // the transform sizes and the spectrum layout (plane_correlation.cpp)

class PlaneCorrelation {
 public:
  struct Peak {
    double score = 0.0;
    cv::Point at;  // the placement's top-left corner
  };

  // Whether the transforms run on this machine for images of `image` size and these template
  // sizes (each no larger than the image).
  static bool supports(cv::Size image, const std::vector<cv::Size>& templates);

  // `templates`: one-channel float or 8-bit; supports() must hold.
  PlaneCorrelation(cv::Size image, const std::vector<cv::Mat>& templates);
  ~PlaneCorrelation();
  PlaneCorrelation(const PlaneCorrelation&) = delete;
  PlaneCorrelation& operator=(const PlaneCorrelation&) = delete;

  cv::Size image_size() const;

  // Each template's peak over `image` (CV_32FC1 of image_size()), in template order; the
  // templates are matched in parallel. Scores equal those of cv::matchTemplate within float
  // rounding. Thread-safe: the buffers of a call are kept and handed to the next one.
  std::vector<Peak> peaks(const cv::Mat& image) const;

 private:
  struct Templ;
  struct CallBuffers;
  std::unique_ptr<const PlaneLayout> layout_;
  std::vector<Templ> templates_;
  mutable std::mutex buffers_mutex_;
  mutable std::vector<std::unique_ptr<CallBuffers>> free_buffers_;
};

}  // namespace vision
