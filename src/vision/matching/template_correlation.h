#pragma once
// Normalised correlation coefficient maps (the scores of cv::matchTemplate with TM_CCOEFF_NORMED)
// of many templates over one image, computed in the frequency domain: the image's spectra and its
// integral images are made once and shared by every template matched against it, each template's
// spectrum is made once per transform size, and the window statistics once per template size.
// Templates of few rows (the HUD words) are correlated from row spectra, their rows summed
// directly down the image; taller ones from spectra in both directions. Small searches go to
// cv::matchTemplate, which is fast there.
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <opencv2/core/mat.hpp>

namespace vision {

// The half-size reference frame that every whole-frame search works on.
inline constexpr int kHalfFrameWidth = 960;
inline constexpr int kHalfFrameHeight = 540;

// A single-channel float template with what every search needs of it.
class PreparedTemplate {
 public:
  explicit PreparedTemplate(const cv::Mat& templ);  // 8-bit or float, one channel; copied

  const cv::Mat& image() const { return image_; }  // CV_32FC1
  int rows() const { return image_.rows; }
  int cols() const { return image_.cols; }

  // Spectrum of the zero-mean template padded to `size` (thread-safe). The spectra of the last
  // few sizes are kept, so repeated searches of equally sized images reuse them.
  cv::Mat spectrum(cv::Size size) const;
  // Row spectra of the zero-mean template padded to `width` columns (thread-safe, kept alike).
  cv::Mat row_spectra(int width) const;
  // Makes now the spectrum that matching against an image of `image` size needs (none when the
  // template does not fit it or the search would not take the frequency-domain path).
  void prepare_for(cv::Size image) const;
  double norm() const { return norm_; }  // sqrt of the sum of squared deviations from the mean
  bool flat() const { return flat_; }    // no variance: every score is 1

 private:
  cv::Mat image_;
  double mean_ = 0.0;
  double norm_ = 0.0;
  bool flat_ = false;
  struct SpectrumCache {
    std::mutex mutex;
    std::map<std::pair<int, int>, cv::Mat> by_size;
  };
  std::unique_ptr<SpectrumCache> spectra_ = std::make_unique<SpectrumCache>();
};

// One image prepared for matching; `match` may be called from several threads at once. Keeps a
// view of the image, which must outlive this object.
class CorrelationImage {
 public:
  explicit CorrelationImage(const cv::Mat& image);  // CV_32FC1
  ~CorrelationImage();

  // The (rows - th + 1) x (cols - tw + 1) CV_32F score map of `templ`, which must fit inside the
  // image. Equal to cv::matchTemplate(TM_CCOEFF_NORMED) within float rounding.
  void match(const PreparedTemplate& templ, cv::Mat& scores) const;

  // The highest score of `templ` and its placement, the first in scan order among equal scores,
  // as cv::minMaxLoc reads them from the map of `match`. The map is scratch kept per thread, so
  // a search repeated on every frame writes into memory it already has.
  std::pair<double, cv::Point> best(const PreparedTemplate& templ) const;

  // The placements of `templ` whose score in the map of `match` lies within `reach` of the
  // highest, in scan order; none when there are more than `limit` of them. Where the scores of
  // cv::matchTemplate and of `match` differ by less than reach / 2, the placement cv::minMaxLoc
  // reads from cv::matchTemplate's map is one of these.
  std::vector<cv::Point> near_best(const PreparedTemplate& templ, float reach, std::size_t limit) const;

  // Whether `match` takes the frequency-domain path for a template of this size.
  bool uses_spectrum(cv::Size templ) const { return uses_spectrum(image_.size(), templ); }
  static bool uses_spectrum(cv::Size image, cv::Size templ);

  // Makes the image's row spectra and integral images now, the two side by side; otherwise the
  // first frequency-domain `match` makes them.
  void prepare() const;

 private:
  struct Shared;
  const cv::Mat& window_deviations(cv::Size templ) const;
  // The image's spectrum in both directions, made on first need (templates of many rows).
  const cv::Mat& full_spectrum() const;

  cv::Mat image_;
  std::unique_ptr<Shared> shared_;
};

}  // namespace vision
