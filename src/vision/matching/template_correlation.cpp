#include "vision/matching/template_correlation.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include <immintrin.h>

#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/matching/fft_backend.h"
#include "vision/matching/window_deviations.h"

namespace vision {
namespace {

// Below this many placements cv::matchTemplate is cheaper than a transform of the whole image.
constexpr long kSpectrumMinPlacements = 4096;
bool spectrum_pays(cv::Size image, cv::Size templ) {
  const long placements =
      static_cast<long>(image.width - templ.width + 1) * static_cast<long>(image.height - templ.height + 1);
  return placements >= kSpectrumMinPlacements;
}

// Template spectra kept per template (one per transform size).
constexpr std::size_t kKeptSpectra = 16;
// Templates of up to this many rows are correlated from row spectra, taller ones from spectra
// in both directions (the direct sum down the rows grows with the template's height).
constexpr int kRowPathMaxRows = 32;

bool row_path(cv::Size templ) { return templ.height <= kRowPathMaxRows; }

// Integral images of the values and of their squares, in double: (rows + 1) x (cols + 1).
void integrals(const cv::Mat& image, cv::Mat& sum, cv::Mat& sqsum) { cv::integral(image, sum, sqsum, CV_64F, CV_64F); }

bool has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// row = numerator * inverse * scale, element by element; returns how many of them are at least 1
// in size. (Written apart, with its own counter, so that the compiler vectorises it.)
__attribute__((target("avx2"))) int score_row_avx2(const float* numerator, const float* inverse, float scale,
                                                   float* row, int count, int& done) {
  const __m256 factor = _mm256_set1_ps(scale), one = _mm256_set1_ps(1.0f);
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  __m256i beyond = _mm256_setzero_si256();
  int x = 0;
  for (; x + 8 <= count; x += 8) {
    const __m256 score =
        _mm256_mul_ps(_mm256_mul_ps(_mm256_loadu_ps(numerator + x), _mm256_loadu_ps(inverse + x)), factor);
    _mm256_storeu_ps(row + x, score);
    // Each lane at least 1 in size subtracts -1 (all bits set) from its count.
    beyond =
        _mm256_sub_epi32(beyond, _mm256_castps_si256(_mm256_cmp_ps(_mm256_and_ps(score, magnitude), one, _CMP_GE_OQ)));
  }
  alignas(32) int lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), beyond);
  done = x;
  int total = 0;
  for (const int lane : lanes) total += lane;
  return total;
}

int score_row(const float* __restrict numerator, const float* __restrict inverse, float scale, float* __restrict row,
              int count) {
  int beyond_one = 0;
  int x = 0;
  if (has_avx2()) beyond_one = score_row_avx2(numerator, inverse, scale, row, count, x);
  for (; x < count; ++x) {
    const float score = numerator[x] * inverse[x] * scale;
    row[x] = score;
    beyond_one += std::fabs(score) >= 1.0f;
  }
  return beyond_one;
}

// Per-image buffers (spectrum, integral images, deviation maps) of a finished image are kept
// here and handed to the next image that needs the same size, so a search repeated on every
// frame reuses its memory instead of faulting fresh pages in. A buffer still referenced
// elsewhere is not kept.
class BufferPool {
 public:
  static cv::Mat take(int rows, int cols, int type) {
    {
      std::lock_guard<std::mutex> lock(mutex());
      auto& free = buffers();
      for (auto it = free.begin(); it != free.end(); ++it) {
        if (it->rows == rows && it->cols == cols && it->type() == type) {
          cv::Mat found = std::move(*it);
          free.erase(it);
          return found;
        }
      }
    }
    return cv::Mat(rows, cols, type);
  }

  static void give(cv::Mat& buffer) {
    if (buffer.empty() || !buffer.u || buffer.u->refcount != 1) return;
    std::lock_guard<std::mutex> lock(mutex());
    auto& free = buffers();
    free.push_back(std::move(buffer));
    // The oldest go first when the pool holds too many buffers or too many bytes.
    std::size_t bytes = 0;
    for (const cv::Mat& kept : free) bytes += kept.total() * kept.elemSize();
    while (free.size() > kKeptBuffers || bytes > kKeptBytes) {
      bytes -= free.front().total() * free.front().elemSize();
      free.erase(free.begin());
    }
  }

 private:
  static constexpr std::size_t kKeptBuffers = 24;
  static constexpr std::size_t kKeptBytes = std::size_t{96} << 20;
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<cv::Mat>& buffers() {
    static std::vector<cv::Mat> b;
    return b;
  }
};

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
  // Row spectra are kept under the height 0.
  const bool rows_only = size.height == 0;
  std::lock_guard<std::mutex> lock(spectra_->mutex);
  auto& cache = spectra_->by_size;
  if (cache.size() >= kKeptSpectra && cache.find({size.width, size.height}) == cache.end())
    cache.clear();  // a long run searching ever new window sizes must not grow without end
  auto [it, inserted] = cache.try_emplace({size.width, size.height});
  if (inserted) {
    cv::Mat zero_mean;
    cv::subtract(image_, cv::Scalar(mean_), zero_mean);
    if (rows_only) {
      spectral::forward_rows(zero_mean, size.width, it->second);
    } else {
      cv::Mat padded = cv::Mat::zeros(size, CV_32F);
      zero_mean.copyTo(padded(cv::Rect(0, 0, image_.cols, image_.rows)));
      spectral::forward(padded, it->second, image_.rows);
    }
  }
  return it->second;
}

cv::Mat PreparedTemplate::row_spectra(int width) const { return spectrum({width, 0}); }

void PreparedTemplate::prepare_for(cv::Size image) const {
  if (image.width < cols() || image.height < rows() || !spectrum_pays(image, image_.size())) return;
  if (row_path(image_.size())) {
    row_spectra(spectral::row_transform_width(image.width));
  } else {
    spectrum(spectral::transform_size(image));
  }
}

struct CorrelationImage::Shared {
  cv::Size transform;  // of the spectrum in both directions
  int row_width = 0;   // of the row spectra
  std::once_flag prepared;
  cv::Mat row_spectra;
  std::once_flag spectrum_made;
  cv::Mat spectrum;
  cv::Mat sum;
  cv::Mat sqsum;
  std::mutex mutex;
  std::map<std::pair<int, int>, cv::Mat> deviations;  // by template size

  ~Shared() {
    BufferPool::give(row_spectra);
    BufferPool::give(spectrum);
    BufferPool::give(sum);
    BufferPool::give(sqsum);
    for (auto& [size, map] : deviations) BufferPool::give(map);
  }
};

CorrelationImage::CorrelationImage(const cv::Mat& image) : image_(image), shared_(std::make_unique<Shared>()) {
  CV_Assert(image.type() == CV_32FC1);
  shared_->transform = spectral::transform_size(image.size());
  shared_->row_width = spectral::row_transform_width(image.cols);
}

CorrelationImage::~CorrelationImage() = default;

bool CorrelationImage::uses_spectrum(cv::Size image, cv::Size templ) { return spectrum_pays(image, templ); }

void CorrelationImage::prepare() const {
  std::call_once(shared_->prepared, [this] {
    cv::parallel_for_(cv::Range(0, 2), [this](const cv::Range& tasks) {
      for (int task = tasks.start; task < tasks.end; ++task) {
        if (task == 0) {
          const cv::Size size = spectral::image_row_spectra_size(image_.rows, shared_->row_width);
          shared_->row_spectra = BufferPool::take(size.height, size.width, CV_32F);
          spectral::forward_image_rows(image_, shared_->row_width, shared_->row_spectra);
        } else {
          shared_->sum = BufferPool::take(image_.rows + 1, image_.cols + 1, CV_64F);
          shared_->sqsum = BufferPool::take(image_.rows + 1, image_.cols + 1, CV_64F);
          integrals(image_, shared_->sum, shared_->sqsum);
        }
      }
    });
  });
}

const cv::Mat& CorrelationImage::full_spectrum() const {
  std::call_once(shared_->spectrum_made, [this] {
    // (The backend reallocates when its spectrum layout differs from the real one.)
    shared_->spectrum = BufferPool::take(shared_->transform.height, shared_->transform.width, CV_32F);
    if (image_.size() == shared_->transform && image_.isContinuous()) {
      spectral::forward(image_, shared_->spectrum, image_.rows);
    } else {
      thread_local cv::Mat padded;  // scratch, reused from call to call
      padded.create(shared_->transform, CV_32F);
      image_.copyTo(padded(cv::Rect(0, 0, image_.cols, image_.rows)));
      padded(cv::Rect(image_.cols, 0, padded.cols - image_.cols, image_.rows)).setTo(0);
      padded.rowRange(image_.rows, padded.rows).setTo(0);
      spectral::forward(padded, shared_->spectrum, image_.rows);
    }
  });
  return shared_->spectrum;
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
  out = BufferPool::take(image_.rows - th + 1, image_.cols - tw + 1, CV_32F);
  for (int y = 0; y < out.rows; ++y) {
    inverse_deviations_row(shared_->sum.ptr<double>(y), shared_->sum.ptr<double>(y + th), shared_->sqsum.ptr<double>(y),
                           shared_->sqsum.ptr<double>(y + th), tw, inv_area, out.ptr<float>(y), out.cols);
  }
  return out;
}

namespace {

// The score map of `best` and `near_best`: scratch kept per thread.
cv::Mat& scratch_scores() {
  thread_local cv::Mat scores;
  return scores;
}

}  // namespace

std::pair<double, cv::Point> CorrelationImage::best(const PreparedTemplate& templ) const {
  cv::Mat& scores = scratch_scores();
  match(templ, scores);
  double score = 0.0;
  cv::Point at;
  cv::minMaxLoc(scores, nullptr, &score, nullptr, &at);
  return {score, at};
}

std::vector<cv::Point> CorrelationImage::near_best(const PreparedTemplate& templ, float reach,
                                                   std::size_t limit) const {
  cv::Mat& scores = scratch_scores();
  match(templ, scores);
  double highest = 0.0;
  cv::minMaxLoc(scores, nullptr, &highest);
  const float floor = static_cast<float>(highest) - reach;
  std::vector<cv::Point> found;
  for (int y = 0; y < scores.rows; ++y) {
    const float* row = scores.ptr<float>(y);
    // Most rows hold none: they are counted first, in a loop the compiler vectorises.
    int count = 0;
    for (int x = 0; x < scores.cols; ++x) count += row[x] >= floor;
    if (count == 0) continue;
    if (found.size() + count > limit) return {};
    for (int x = 0; x < scores.cols; ++x)
      if (row[x] >= floor) found.emplace_back(x, y);
  }
  return found;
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
  const cv::Mat& inverse_deviations = window_deviations(templ.image().size());
  int beyond_one = 0;
  const auto score_rows = [&](int y, const cv::Mat& numerators, double transform_scale) {
    const float scale = static_cast<float>(transform_scale / templ.norm());
    for (int i = 0; i < numerators.rows; ++i) {
      const float* numerator = numerators.ptr<float>(i);
      const float* inverse = inverse_deviations.ptr<float>(y + i);
      float* row = scores.ptr<float>(y + i);
      beyond_one += score_row(numerator, inverse, scale, row, out.width);
    }
  };
  if (row_path(templ.image().size())) {
    const double transform_scale = 1.0 / shared_->row_width;
    spectral::correlate_rows(shared_->row_spectra, templ.row_spectra(shared_->row_width), out.height,
                             [&](int y, const cv::Mat& rows) { score_rows(y, rows, transform_scale); });
  } else {
    thread_local cv::Mat correlation;  // scratch, reused from call to call
    spectral::correlate(full_spectrum(), templ.spectrum(shared_->transform), correlation, out.height);
    score_rows(0, correlation.rowRange(0, out.height), spectral::correlation_scale(shared_->transform));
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
