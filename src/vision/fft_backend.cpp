#include "vision/fft_backend.h"

#include <opencv2/core.hpp>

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
