#pragma once
// The discrete Fourier transforms behind the frequency-domain template matching. Two builds:
// OpenCV's cv::dft (always available) or FFTW in single precision when the build enables
// QF_WITH_FFTW (faster, but FFTW is GPL-2+). The spectrum layout is the backend's own.
#include <opencv2/core/mat.hpp>

namespace vision::spectral {

// Name of the compiled backend: "opencv" or "fftw".
const char* backend_name();

// Transform size for an image: the smallest fast size in each direction that holds it.
cv::Size transform_size(cv::Size image);

// Spectrum of `real` (CV_32FC1 of a transform size); rows from `nonzero_rows` on are zero.
void forward(const cv::Mat& real, cv::Mat& spectrum, int nonzero_rows);

// The circular cross-correlation of the image behind `image_spectrum` with the template behind
// `templ_spectrum`, unscaled: correlation_scale(size) * out(y, x) = sum image(y + r, x + c) *
// templ(r, c). Only rows below `needed_rows` of `out` (CV_32FC1, transform size) are meaningful.
void correlate(const cv::Mat& image_spectrum, const cv::Mat& templ_spectrum, cv::Mat& out, int needed_rows);
double correlation_scale(cv::Size transform);

}  // namespace vision::spectral
