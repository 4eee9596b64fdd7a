#include "vision/spectral_backend.h"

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

double correlation_scale(cv::Size transform) {
  return 1.0 / (static_cast<double>(transform.width) * transform.height);
}

#ifndef QF_WITH_FFTW

const char* backend_name() { return "opencv"; }

void forward(const cv::Mat& real, cv::Mat& spectrum, int nonzero_rows) {
  cv::dft(real, spectrum, 0, nonzero_rows);
}

void correlate(const cv::Mat& image_spectrum, const cv::Mat& templ_spectrum, cv::Mat& out,
               int needed_rows) {
  cv::Mat product;
  cv::mulSpectrums(image_spectrum, templ_spectrum, product, 0, true);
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
    it->second.forward = fftwf_plan_dft_r2c_2d(
        size.height, size.width, real.ptr<float>(),
        reinterpret_cast<fftwf_complex*>(complex.ptr<float>()), FFTW_ESTIMATE);
    it->second.inverse = fftwf_plan_dft_c2r_2d(
        size.height, size.width, reinterpret_cast<fftwf_complex*>(complex.ptr<float>()),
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
  fftwf_execute_dft_r2c(plans_for(real.size()).forward, const_cast<float*>(real.ptr<float>()),
                        as_complex(spectrum));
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
