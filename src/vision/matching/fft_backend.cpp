#include "vision/matching/fft_backend.h"

#include <immintrin.h>
#include <opencv2/core.hpp>

#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>
#include <vector>

#include "vision/matching/row_fft.h"

#ifdef QF_WITH_FFTW
#include <fftw3.h>

#include <map>
#include <mutex>
#include <utility>
#endif

namespace vision::spectral {

cv::Size transform_size(cv::Size image) {
  // An even width keeps the half spectrum's width unambiguous.
  int width = cv::getOptimalDFTSize(image.width);
  while (width % 2 != 0) width = cv::getOptimalDFTSize(width + 1);
  return {width, cv::getOptimalDFTSize(image.height)};
}

double correlation_scale(cv::Size transform) { return 1.0 / (static_cast<double>(transform.width) * transform.height); }

int row_transform_width(int width) {
  // A power of two: the row transforms work eight rows at a time there (see row_fft.h).
  int size = 16;
  while (size < width) size *= 2;
  return size;
}

void forward_rows(const cv::Mat& real, int width, cv::Mat& spectra) {
  CV_Assert(real.type() == CV_32FC1 && real.cols <= width && width % 2 == 0);
  thread_local cv::Mat padded, packed;  // scratch, reused from call to call
  const cv::Mat* source = &real;
  if (real.cols != width) {
    padded.create(real.rows, width, CV_32F);
    real.copyTo(padded.colRange(0, real.cols));
    padded.colRange(real.cols, width).setTo(0);
    source = &padded;
  }
  cv::dft(*source, packed, cv::DFT_ROWS);
  // The library packs each row's half spectrum as re0, re1, im1, ..., re(n/2 - 1), im(n/2 - 1),
  // re(n/2); it is unpacked into separate real and imaginary parts for the products.
  const int bins = width / 2 + 1;
  spectra.create(real.rows, 2 * bins, CV_32F);
  for (int y = 0; y < real.rows; ++y) {
    const float* in = packed.ptr<float>(y);
    float* re = spectra.ptr<float>(y);
    float* im = re + bins;
    re[0] = in[0];
    im[0] = 0.0f;
    for (int k = 1; k < bins - 1; ++k) {
      re[k] = in[2 * k - 1];
      im[k] = in[2 * k];
    }
    re[bins - 1] = in[width - 1];
    im[bins - 1] = 0.0f;
  }
}

namespace {

// Frequency-major row spectra: rows k and bins + k hold frequency k of every image row; the
// columns past the image's rows are zero, so that a batch of output rows may read a template's
// height beyond the last needed row.
int spectra_columns(int image_rows) { return (image_rows + 7 + kBatchRows - 1) / kBatchRows * kBatchRows; }

// What the products of every frequency k read: the real and the imaginary parts of that
// frequency of the image's rows from y on, and the template's rows' values of it, templ_step
// floats apart (its imaginary parts bins floats after the real ones).
struct ProductSources {
  ProductSources(const cv::Mat& image_spectra, const cv::Mat& templ_spectra, int y)
      : image(image_spectra), templ_spectra(templ_spectra), y(y) {}
  const float* image_re(int k) const { return image.ptr<float>(k) + y; }
  const float* image_im(int k) const { return image.ptr<float>(bins + k) + y; }
  const float* templ(int k) const { return templ_spectra.ptr<float>() + k; }

  const cv::Mat& image;
  const cv::Mat& templ_spectra;
  const int y;
  const int bins = image.rows / 2;
  const int templ_rows = templ_spectra.rows;
  const std::size_t templ_step = templ_spectra.step1();
};

// The products of correlate_rows for `batches` (1 or 2) batches of eight output rows from y at
// every frequency: frequency k of row y + 8 b + l goes to re[b][8 k + l] and im[b][8 k + l].
// Two batches share each template value they load. AVX2 and fused multiply-adds; the caller
// checks that the processor has them.
template <int batches>
__attribute__((target("avx2,fma"))) void batch_products(const cv::Mat& image_spectra, const cv::Mat& templ_spectra,
                                                        int y, float* const* re, float* const* im) {
  const ProductSources in(image_spectra, templ_spectra, y);
  const int bins = in.bins;
  for (int k = 0; k < bins; ++k) {
    const float *ar = in.image_re(k), *ai = in.image_im(k), *b = in.templ(k);
    __m256 sum_re[batches], sum_im[batches];
    for (int batch = 0; batch < batches; ++batch) sum_re[batch] = sum_im[batch] = _mm256_setzero_ps();
    for (int r = 0; r < in.templ_rows; ++r, b += in.templ_step) {
      const __m256 templ_re = _mm256_broadcast_ss(b), templ_im = _mm256_broadcast_ss(b + bins);
      for (int batch = 0; batch < batches; ++batch) {
        const int at = r + batch * kBatchRows;
        const __m256 image_re = _mm256_loadu_ps(ar + at), image_im = _mm256_loadu_ps(ai + at);
        sum_re[batch] = _mm256_fmadd_ps(image_re, templ_re, _mm256_fmadd_ps(image_im, templ_im, sum_re[batch]));
        sum_im[batch] = _mm256_fnmadd_ps(image_re, templ_im, _mm256_fmadd_ps(image_im, templ_re, sum_im[batch]));
      }
    }
    for (int batch = 0; batch < batches; ++batch) {
      _mm256_storeu_ps(re[batch] + k * kBatchRows, sum_re[batch]);
      _mm256_storeu_ps(im[batch] + k * kBatchRows, sum_im[batch]);
    }
  }
}

// Half `kHalf` (0: low, 1: high) of a 512-bit vector. The zero-masked extract that keeps every lane
// is the same instruction as the plain extract, whose GCC 12 form passes an "undefined" vector that
// GCC's own -Wmaybe-uninitialized then flags at every call.
template <int kHalf>
__attribute__((target("avx512f"))) inline __m256 half_of(__m512 v) {
  return _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(__mmask8(0xFF), _mm512_castps_pd(v), kHalf));
}

// batch_products<2> with 512-bit vectors: one vector holds both batches' rows.
__attribute__((target("avx512f"))) void batch_products_avx512(const cv::Mat& image_spectra,
                                                              const cv::Mat& templ_spectra, int y, float* const* re,
                                                              float* const* im) {
  const ProductSources in(image_spectra, templ_spectra, y);
  const int bins = in.bins;
  for (int k = 0; k < bins; ++k) {
    const float *ar = in.image_re(k), *ai = in.image_im(k), *b = in.templ(k);
    __m512 sum_re = _mm512_setzero_ps(), sum_im = sum_re;
    for (int r = 0; r < in.templ_rows; ++r, b += in.templ_step) {
      const __m512 templ_re = _mm512_set1_ps(*b), templ_im = _mm512_set1_ps(b[bins]);
      const __m512 image_re = _mm512_loadu_ps(ar + r), image_im = _mm512_loadu_ps(ai + r);
      sum_re = _mm512_fmadd_ps(image_re, templ_re, _mm512_fmadd_ps(image_im, templ_im, sum_re));
      sum_im = _mm512_fnmadd_ps(image_re, templ_im, _mm512_fmadd_ps(image_im, templ_re, sum_im));
    }
    _mm256_storeu_ps(re[0] + k * kBatchRows, half_of<0>(sum_re));
    _mm256_storeu_ps(re[1] + k * kBatchRows, half_of<1>(sum_re));
    _mm256_storeu_ps(im[0] + k * kBatchRows, half_of<0>(sum_im));
    _mm256_storeu_ps(im[1] + k * kBatchRows, half_of<1>(sum_im));
  }
}

bool has_avx512() {
  static const bool has = __builtin_cpu_supports("avx512f");
  return has;
}

}  // namespace

// Where the machine lacks the vector transforms: the library's row transforms, and the products
// summed one frequency at a time.
void forward_image_rows_portable(const cv::Mat& real, int width, cv::Mat& spectra) {
  spectra.create(image_row_spectra_size(real.rows, width), CV_32F);
  spectra.colRange(real.rows, spectra.cols).setTo(0);
  cv::Mat by_rows, by_frequency;
  forward_rows(real, width, by_rows);
  cv::transpose(by_rows, by_frequency);
  by_frequency.copyTo(spectra.colRange(0, real.rows));
}

void correlate_rows_portable(const cv::Mat& image_spectra, const cv::Mat& templ_spectra, cv::Mat& out,
                             int needed_rows) {
  const int bins = image_spectra.rows / 2;
  const int width = 2 * (bins - 1);
  cv::Mat packed(needed_rows, width, CV_32F);
  for (int y = 0; y < needed_rows; ++y) {
    float* row = packed.ptr<float>(y);
    for (int k = 0; k < bins; ++k) {
      float re = 0.0f, im = 0.0f;
      for (int r = 0; r < templ_spectra.rows; ++r) {
        const float ar = image_spectra.at<float>(k, y + r), ai = image_spectra.at<float>(bins + k, y + r);
        const float br = templ_spectra.at<float>(r, k), bi = templ_spectra.at<float>(r, bins + k);
        re += ar * br + ai * bi;
        im += ai * br - ar * bi;
      }
      // The library's packed layout (see forward_rows).
      if (k == 0) {
        row[0] = re;
      } else if (k == bins - 1) {
        row[width - 1] = re;
      } else {
        row[2 * k - 1] = re;
        row[2 * k] = im;
      }
    }
  }
  cv::dft(packed, out, cv::DFT_ROWS | cv::DFT_INVERSE | cv::DFT_REAL_OUTPUT);
}

cv::Size image_row_spectra_size(int rows, int width) { return {spectra_columns(rows), 2 * (width / 2 + 1)}; }

void forward_image_rows(const cv::Mat& real, int width, cv::Mat& spectra) {
  CV_Assert(real.type() == CV_32FC1 && real.cols <= width && width % 2 == 0);
  const int bins = width / 2 + 1;
  if (!RowFft::available(width)) {
    forward_image_rows_portable(real, width, spectra);
    return;
  }
  spectra.create(image_row_spectra_size(real.rows, width), CV_32F);
  spectra.colRange(real.rows, spectra.cols).setTo(0);
  const RowFft& fft = RowFft::of_width(width);
  for (int y = 0; y < real.rows; y += kBatchRows) {
    const int count = std::min(kBatchRows, real.rows - y);
    const float* rows[kBatchRows] = {};
    for (int l = 0; l < count; ++l) rows[l] = real.ptr<float>(y + l);
    // Eight rows' values of one frequency are stored together; the last batch's lanes past the
    // image's rows are zero and land in the zero columns.
    fft.forward(rows, count, real.cols, spectra.ptr<float>(0) + y, spectra.ptr<float>(bins) + y, spectra.step1());
  }
}

void correlate_rows(const cv::Mat& image_spectra, const cv::Mat& templ_spectra, int needed_rows,
                    const CorrelationRows& take) {
  CV_Assert(image_spectra.type() == CV_32FC1 && templ_spectra.type() == CV_32FC1);
  CV_Assert(image_spectra.rows == templ_spectra.cols && templ_spectra.isContinuous());
  const int bins = image_spectra.rows / 2;
  const int width = 2 * (bins - 1);
  CV_Assert(spectra_columns(needed_rows + templ_spectra.rows - 1) <= image_spectra.cols);
  if (!RowFft::available(width)) {
    thread_local cv::Mat all;  // scratch, reused from call to call
    correlate_rows_portable(image_spectra, templ_spectra, all, needed_rows);
    for (int y = 0; y < needed_rows; y += kBatchRows) take(y, all.rowRange(y, std::min(needed_rows, y + kBatchRows)));
    return;
  }
  const RowFft& fft = RowFft::of_width(width);
  // Scratch, reused from call to call: the products of two batches and their output rows.
  thread_local std::vector<float> products;
  thread_local cv::Mat block;
  const std::size_t part = static_cast<std::size_t>(bins) * kBatchRows;
  products.resize(4 * part);
  block.create(kBatchRows, width, CV_32F);
  float* re[2] = {products.data(), products.data() + part};
  float* im[2] = {products.data() + 2 * part, products.data() + 3 * part};
  for (int y = 0; y < needed_rows;) {
    const int batches = y + kBatchRows < needed_rows ? 2 : 1;
    if (batches == 2 && has_avx512()) {
      batch_products_avx512(image_spectra, templ_spectra, y, re, im);
    } else if (batches == 2) {
      batch_products<2>(image_spectra, templ_spectra, y, re, im);
    } else {
      batch_products<1>(image_spectra, templ_spectra, y, re, im);
    }
    for (int batch = 0; batch < batches; ++batch, y += kBatchRows) {
      const int count = std::min(kBatchRows, needed_rows - y);
      float* rows[kBatchRows] = {};
      for (int l = 0; l < count; ++l) rows[l] = block.ptr<float>(l);
      fft.inverse(re[batch], im[batch], kBatchRows, rows, count);
      take(y, block.rowRange(0, count));
    }
  }
}

void correlate_rows(const cv::Mat& image_spectra, const cv::Mat& templ_spectra, cv::Mat& out, int needed_rows) {
  out.create(needed_rows, image_spectra.rows - 2, CV_32F);
  correlate_rows(image_spectra, templ_spectra, needed_rows,
                 [&out](int y, const cv::Mat& rows) { rows.copyTo(out.rowRange(y, y + rows.rows)); });
}

#ifndef QF_WITH_FFTW

const char* backend_name() { return "opencv"; }

void forward(const cv::Mat& real, cv::Mat& spectrum, int nonzero_rows) { cv::dft(real, spectrum, 0, nonzero_rows); }

namespace {

// a * conj(b) of two spectra in the library's packed real layout (CCS), element by element: the
// interior columns of every row hold complex pairs; the first and, for an even width, the last
// column hold the real transforms of their columns, packed the same way down the rows.
void multiply_conjugate(const cv::Mat& a, const cv::Mat& b, cv::Mat& product) {
  CV_Assert(a.type() == CV_32FC1 && b.type() == CV_32FC1 && a.size() == b.size());
  product.create(a.size(), CV_32FC1);
  const int rows = a.rows, cols = a.cols;
  const int pairs_end = cols % 2 == 0 ? cols - 1 : cols;  // one past the interior pairs
  for (int y = 0; y < rows; ++y) {
    const float* pa = a.ptr<float>(y);
    const float* pb = b.ptr<float>(y);
    float* p = product.ptr<float>(y);
    for (int x = 1; x + 1 < pairs_end; x += 2) {
      const float ar = pa[x], ai = pa[x + 1], br = pb[x], bi = pb[x + 1];
      p[x] = ar * br + ai * bi;
      p[x + 1] = ai * br - ar * bi;
    }
  }
  const int edge_columns[2] = {0, cols - 1};
  for (int e = 0; e < (cols % 2 == 0 && cols > 1 ? 2 : 1); ++e) {
    const int x = edge_columns[e];
    product.at<float>(0, x) = a.at<float>(0, x) * b.at<float>(0, x);
    int y = 1;
    for (; y + 1 < rows; y += 2) {
      const float ar = a.at<float>(y, x), ai = a.at<float>(y + 1, x);
      const float br = b.at<float>(y, x), bi = b.at<float>(y + 1, x);
      product.at<float>(y, x) = ar * br + ai * bi;
      product.at<float>(y + 1, x) = ai * br - ar * bi;
    }
    if (y < rows) product.at<float>(y, x) = a.at<float>(y, x) * b.at<float>(y, x);
  }
}

}  // namespace

void correlate(const cv::Mat& image_spectrum, const cv::Mat& templ_spectrum, cv::Mat& out, int needed_rows) {
  // The product is scratch: one per thread, reused from call to call.
  thread_local cv::Mat product;
  multiply_conjugate(image_spectrum, templ_spectrum, product);
  cv::dft(product, out, cv::DFT_INVERSE | cv::DFT_REAL_OUTPUT, needed_rows);
}

#else

namespace {

struct Plans {
  fftwf_plan forward = nullptr;
  fftwf_plan inverse = nullptr;
};

// Plans are made once per size (the planner is not thread-safe) and executed on new arrays,
// which is. OpenCV's 64-byte aligned, densely packed buffers satisfy the plans' alignment.
Plans plans_for(cv::Size size) {
  static std::mutex mutex;
  static std::map<std::pair<int, int>, Plans> plans;
  std::lock_guard<std::mutex> lock(mutex);
  auto [it, inserted] = plans.try_emplace({size.width, size.height});
  if (inserted) {
    cv::Mat real(size, CV_32FC1);
    cv::Mat complex(size.height, size.width / 2 + 1, CV_32FC2);
    it->second.forward = fftwf_plan_dft_r2c_2d(size.height, size.width, real.ptr<float>(),
                                               reinterpret_cast<fftwf_complex*>(complex.ptr<float>()), FFTW_ESTIMATE);
    it->second.inverse =
        fftwf_plan_dft_c2r_2d(size.height, size.width, reinterpret_cast<fftwf_complex*>(complex.ptr<float>()),
                              real.ptr<float>(), FFTW_ESTIMATE);
    CV_Assert(it->second.forward && it->second.inverse);
  }
  return it->second;
}

fftwf_complex* as_complex(cv::Mat& m) { return reinterpret_cast<fftwf_complex*>(m.ptr<float>()); }

}  // namespace

const char* backend_name() { return "fftw"; }

void forward(const cv::Mat& real, cv::Mat& spectrum, int) {
  CV_Assert(real.type() == CV_32FC1 && real.isContinuous());
  spectrum.create(real.rows, real.cols / 2 + 1, CV_32FC2);
  fftwf_execute_dft_r2c(plans_for(real.size()).forward, const_cast<float*>(real.ptr<float>()), as_complex(spectrum));
}

void correlate(const cv::Mat& image_spectrum, const cv::Mat& templ_spectrum, cv::Mat& out, int) {
  // Transform widths are even (transform_size), so the half spectrum has width / 2 + 1 columns.
  const cv::Size size(static_cast<int>(image_spectrum.cols - 1) * 2, image_spectrum.rows);
  thread_local cv::Mat product;
  product.create(image_spectrum.size(), CV_32FC2);
  // product = image * conj(templ), element by element, as plain float arithmetic that the
  // compiler vectorises.
  const float* a = image_spectrum.ptr<float>();
  const float* b = templ_spectrum.ptr<float>();
  float* p = product.ptr<float>();
  const std::size_t count = image_spectrum.total();
  for (std::size_t i = 0; i < count; ++i) {
    const float ar = a[2 * i], ai = a[2 * i + 1], br = b[2 * i], bi = b[2 * i + 1];
    p[2 * i] = ar * br + ai * bi;
    p[2 * i + 1] = ai * br - ar * bi;
  }
  out.create(size, CV_32FC1);
  fftwf_execute_dft_c2r(plans_for(size).inverse, as_complex(product), out.ptr<float>());
}

#endif

}  // namespace vision::spectral
