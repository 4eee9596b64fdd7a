#include "vision/template_correlation.h"

#include <cfloat>
#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/spectral_backend.h"

namespace vision {
namespace {

// Below this many placements cv::matchTemplate is cheaper than a transform of the whole image.
constexpr long kSpectrumMinPlacements = 4096;
// Template spectra kept per template (one per transform size).
constexpr std::size_t kKeptSpectra = 16;

// Integral images of the values and of their squares, in double: (rows + 1) x (cols + 1).
void integrals(const cv::Mat& image, cv::Mat& sum, cv::Mat& sqsum) {
  sum.create(image.rows + 1, image.cols + 1, CV_64F);
  sqsum.create(image.rows + 1, image.cols + 1, CV_64F);
  sum.row(0).setTo(0.0);
  sqsum.row(0).setTo(0.0);
  for (int y = 0; y < image.rows; ++y) {
    const float* in = image.ptr<float>(y);
    const double* s_above = sum.ptr<double>(y);
    const double* q_above = sqsum.ptr<double>(y);
    double* s = sum.ptr<double>(y + 1);
    double* q = sqsum.ptr<double>(y + 1);
    s[0] = q[0] = 0.0;
    double row_sum = 0.0, row_sq = 0.0;
    for (int x = 0; x < image.cols; ++x) {
      const double v = in[x];
      row_sum += v;
      row_sq += v * v;
      s[x + 1] = s_above[x + 1] + row_sum;
      q[x + 1] = q_above[x + 1] + row_sq;
    }
  }
}

}  // namespace

PreparedTemplate::PreparedTemplate(const cv::Mat& templ) {
  CV_Assert(templ.channels() == 1 && !templ.empty());
  templ.convertTo(image_, CV_32F);
  cv::Scalar mean, sdv;
  cv::meanStdDev(image_, mean, sdv);
  mean_ = mean[0];
  const double variance = sdv[0] * sdv[0];
  flat_ = variance < DBL_EPSILON;
  // The same arithmetic as the library's own normalisation of template matching.
  const double inv_area = 1.0 / (static_cast<double>(image_.rows) * image_.cols);
  norm_ = std::sqrt(variance) / std::sqrt(inv_area);
}

cv::Mat PreparedTemplate::spectrum(cv::Size size) const {
  std::lock_guard<std::mutex> lock(spectra_->mutex);
  auto& cache = spectra_->by_size;
  if (cache.size() >= kKeptSpectra && cache.find({size.width, size.height}) == cache.end())
    cache.clear();  // a long run searching ever new window sizes must not grow without end
  auto [it, inserted] = cache.try_emplace({size.width, size.height});
  if (inserted) {
    cv::Mat padded = cv::Mat::zeros(size, CV_32F);
    cv::subtract(image_, cv::Scalar(mean_), padded(cv::Rect(0, 0, image_.cols, image_.rows)));
    spectral::forward(padded, it->second, image_.rows);
  }
  return it->second;
}

struct CorrelationImage::Shared {
  cv::Size transform;
  std::once_flag prepared;
  cv::Mat spectrum;
  cv::Mat sum;
  cv::Mat sqsum;
  std::mutex mutex;
  std::map<std::pair<int, int>, cv::Mat> deviations;  // by template size
};

CorrelationImage::CorrelationImage(const cv::Mat& image)
    : image_(image), shared_(std::make_unique<Shared>()) {
  CV_Assert(image.type() == CV_32FC1);
  shared_->transform = spectral::transform_size(image.size());
}

CorrelationImage::~CorrelationImage() = default;

bool CorrelationImage::uses_spectrum(cv::Size templ) const {
  const long placements = static_cast<long>(image_.cols - templ.width + 1) *
                          static_cast<long>(image_.rows - templ.height + 1);
  return placements >= kSpectrumMinPlacements;
}

void CorrelationImage::prepare() const {
  std::call_once(shared_->prepared, [this] {
    cv::parallel_for_(cv::Range(0, 2), [this](const cv::Range& tasks) {
      for (int task = tasks.start; task < tasks.end; ++task) {
        if (task == 0) {
          cv::Mat padded;
          cv::copyMakeBorder(image_, padded, 0, shared_->transform.height - image_.rows, 0,
                             shared_->transform.width - image_.cols, cv::BORDER_CONSTANT,
                             cv::Scalar(0));
          spectral::forward(padded, shared_->spectrum, image_.rows);
        } else {
          integrals(image_, shared_->sum, shared_->sqsum);
        }
      }
    });
  });
}

// 1 / sqrt(window's sum of squared deviations from its mean), or 0 where the library treats the
// window as flat (its score is then 0); one map per template size.
const cv::Mat& CorrelationImage::window_deviations(cv::Size templ) const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  auto [it, inserted] = shared_->deviations.try_emplace({templ.width, templ.height});
  if (!inserted) return it->second;
  const int th = templ.height, tw = templ.width;
  const double inv_area = 1.0 / (static_cast<double>(th) * tw);
  cv::Mat& out = it->second;
  out.create(image_.rows - th + 1, image_.cols - tw + 1, CV_32F);
  for (int y = 0; y < out.rows; ++y) {
    const double* s0 = shared_->sum.ptr<double>(y);
    const double* s1 = shared_->sum.ptr<double>(y + th);
    const double* q0 = shared_->sqsum.ptr<double>(y);
    const double* q1 = shared_->sqsum.ptr<double>(y + th);
    float* row = out.ptr<float>(y);
    for (int x = 0; x < out.cols; ++x) {
      const double window_sum = s0[x] - s0[x + tw] - s1[x] + s1[x + tw];
      const double window_sq = q0[x] - q0[x + tw] - q1[x] + q1[x + tw];
      const double diff2 = std::max(window_sq - window_sum * window_sum * inv_area, 0.0);
      row[x] = diff2 <= std::min(0.5, 10 * FLT_EPSILON * window_sq)
                   ? 0.0f
                   : static_cast<float>(1.0 / std::sqrt(diff2));
    }
  }
  return out;
}

void CorrelationImage::match(const PreparedTemplate& templ, cv::Mat& scores) const {
  CV_Assert(templ.rows() <= image_.rows && templ.cols() <= image_.cols);
  if (!uses_spectrum(templ.image().size())) {
    cv::matchTemplate(image_, templ.image(), scores, cv::TM_CCOEFF_NORMED);
    return;
  }
  const cv::Size out(image_.cols - templ.cols() + 1, image_.rows - templ.rows() + 1);
  scores.create(out, CV_32F);
  if (templ.flat()) {
    scores.setTo(cv::Scalar(1.0));
    return;
  }
  prepare();
  // Circular correlation over a transform at least as large as the image: the placements that
  // keep the template inside the image never wrap around.
  cv::Mat correlation;
  spectral::correlate(shared_->spectrum, templ.spectrum(shared_->transform), correlation,
                      out.height);
  const cv::Mat& inverse_deviations = window_deviations(templ.image().size());
  const float scale =
      static_cast<float>(spectral::correlation_scale(shared_->transform) / templ.norm());
  int beyond_one = 0;
  for (int y = 0; y < out.height; ++y) {
    const float* numerator = correlation.ptr<float>(y);
    const float* inverse = inverse_deviations.ptr<float>(y);
    float* row = scores.ptr<float>(y);
    for (int x = 0; x < out.width; ++x) row[x] = numerator[x] * inverse[x] * scale;
    for (int x = 0; x < out.width; ++x) beyond_one += std::fabs(row[x]) >= 1.0f;
  }
  // The library's guards: a flat window scores 0 (its inverse deviation is 0), a ratio just
  // beyond +-1 (rounding) is clamped to +-1, one further beyond is zeroed.
  if (beyond_one == 0) return;
  for (int y = 0; y < out.height; ++y) {
    float* row = scores.ptr<float>(y);
    for (int x = 0; x < out.width; ++x) {
      const float size = std::fabs(row[x]);
      if (size >= 1.0f) row[x] = size < 1.125f ? std::copysign(1.0f, row[x]) : 0.0f;
    }
  }
}

}  // namespace vision
