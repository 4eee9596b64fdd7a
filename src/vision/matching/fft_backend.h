#pragma once
// The discrete Fourier transforms behind the frequency-domain template matching. Two builds:
// OpenCV's cv::dft (always available) or FFTW in single precision when the build enables
// QF_WITH_FFTW (faster, but FFTW is GPL-2+). The spectrum layout is the backend's own.
#include <functional>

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

// Row transforms, for templates of few rows: the image's rows are transformed alone and each
// template row's correlation is summed directly down the image, which costs a fraction of a
// transform in both directions. Eight rows at a time with vector instructions where the machine
// has them (row_fft.h), OpenCV's transform otherwise.

// The transform width for images `width` wide: the smallest power of two (at least 16) that
// holds them.
int row_transform_width(int width);

// The spectra of the rows of `real` (CV_32FC1, each row zero-padded to `width`, a
// row_transform_width): one CV_32FC1 row per input row, holding the real parts of the
// width / 2 + 1 frequencies followed by their imaginary parts.
void forward_rows(const cv::Mat& real, int width, cv::Mat& spectra);

// The image's side of correlate_rows: the spectra of the rows of `real` (zero-padded to `width`,
// a row_transform_width) frequency by frequency: a CV_32FC1 matrix of 2 (width / 2 + 1) rows,
// row k holding the real parts of frequency k of every image row and row width / 2 + 1 + k their
// imaginary parts; it has a few zero columns beyond the image's rows.
void forward_image_rows(const cv::Mat& real, int width, cv::Mat& spectra);
// The size of those spectra for an image of `rows` rows.
cv::Size image_row_spectra_size(int rows, int width);

// out (CV_32FC1, `needed_rows` x width) with width * out(y, x) = sum over the template's rows r
// and columns c of image(y + r, (x + c) mod width) * templ(r, c), from the image's spectra of
// forward_image_rows and the template's of forward_rows; y + template rows must not pass the
// image's rows.
void correlate_rows(const cv::Mat& image_spectra, const cv::Mat& templ_spectra, cv::Mat& out, int needed_rows);

// The same rows handed over block by block while they are still in the cache: `take(y, rows)`
// receives the output rows y .. y + rows.rows - 1 (at most eight at a time, in order).
using CorrelationRows = std::function<void(int y, const cv::Mat& rows)>;
void correlate_rows(const cv::Mat& image_spectra, const cv::Mat& templ_spectra, int needed_rows,
                    const CorrelationRows& take);

// The two above without vector instructions (OpenCV's transforms), which they fall back to on a
// processor without AVX2 and FMA.
void forward_image_rows_portable(const cv::Mat& real, int width, cv::Mat& spectra);
void correlate_rows_portable(const cv::Mat& image_spectra, const cv::Mat& templ_spectra, cv::Mat& out, int needed_rows);

}  // namespace vision::spectral
