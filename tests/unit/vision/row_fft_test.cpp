// The eight-rows-at-a-time transforms and the row correlation built on them must give the
// library's transforms and the portable correlation.
#include <gtest/gtest.h>

#include <vector>

#include <opencv2/core.hpp>

#include "vision/matching/fft_backend.h"
#include "vision/matching/row_fft.h"

namespace vision::spectral {
namespace {

// The library's row spectra unpacked as row_fft lays them out: one row per frequency, one column
// per image row.
void library_spectra(const cv::Mat& rows, int width, cv::Mat& re, cv::Mat& im) {
  cv::Mat padded = cv::Mat::zeros(rows.rows, width, CV_32F), complex;
  rows.copyTo(padded.colRange(0, rows.cols));
  cv::dft(padded, complex, cv::DFT_ROWS | cv::DFT_COMPLEX_OUTPUT);
  const int bins = width / 2 + 1;
  re.create(bins, rows.rows, CV_32F);
  im.create(bins, rows.rows, CV_32F);
  for (int y = 0; y < rows.rows; ++y)
    for (int k = 0; k < bins; ++k) {
      re.at<float>(k, y) = complex.at<cv::Vec2f>(y, k)[0];
      im.at<float>(k, y) = complex.at<cv::Vec2f>(y, k)[1];
    }
}

TEST(RowFft, EightRowsAtATimeEqualTheLibrarysTransforms) {
  if (!RowFft::available(1024)) GTEST_SKIP() << "no AVX2 and FMA";
  cv::RNG rng(17);
  struct Case {
    int width, rows, cols;
  };
  // Full and partial batches, rows shorter than the width, the smallest and a large width.
  for (const Case c :
       {Case{16, 8, 16}, Case{64, 3, 50}, Case{1024, 8, 960}, Case{1024, 5, 1024}, Case{2048, 7, 1281}}) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.rows << " " << c.cols);
    cv::Mat rows(c.rows, c.cols, CV_32F);
    rng.fill(rows, cv::RNG::UNIFORM, -255, 255);
    const RowFft& fft = RowFft::of_width(c.width);
    const int bins = fft.bins();
    std::vector<float> re(bins * kBatchRows), im(bins * kBatchRows);
    const float* in[kBatchRows] = {};
    for (int l = 0; l < c.rows; ++l) in[l] = rows.ptr<float>(l);
    fft.forward(in, c.rows, c.cols, re.data(), im.data(), kBatchRows);

    cv::Mat expected_re, expected_im;
    library_spectra(rows, c.width, expected_re, expected_im);
    const double scale = cv::norm(expected_re, cv::NORM_INF) + cv::norm(expected_im, cv::NORM_INF);
    for (int k = 0; k < bins; ++k)
      for (int l = 0; l < kBatchRows; ++l) {
        const float want_re = l < c.rows ? expected_re.at<float>(k, l) : 0.0f;
        const float want_im = l < c.rows ? expected_im.at<float>(k, l) : 0.0f;
        ASSERT_NEAR(re[k * kBatchRows + l], want_re, 1e-5 * scale) << k << " " << l;
        ASSERT_NEAR(im[k * kBatchRows + l], want_im, 1e-5 * scale) << k << " " << l;
      }

    // Back again: width times the rows, zero-padded.
    cv::Mat back(c.rows, c.width, CV_32F, cv::Scalar(7.0));
    float* out[kBatchRows] = {};
    for (int l = 0; l < c.rows; ++l) out[l] = back.ptr<float>(l);
    fft.inverse(re.data(), im.data(), kBatchRows, out, c.rows);
    cv::Mat expected = cv::Mat::zeros(c.rows, c.width, CV_32F);
    rows.copyTo(expected.colRange(0, c.cols));
    EXPECT_LT(cv::norm(back / c.width, expected, cv::NORM_INF), 1e-3);
  }
}

TEST(RowFft, VectorCorrelationEqualsThePortableOne) {
  if (!RowFft::available(1024)) GTEST_SKIP() << "no AVX2 and FMA";
  cv::RNG rng(23);
  for (const cv::Size image_size : {cv::Size(960, 540), cv::Size(333, 97), cv::Size(400, 17)}) {
    for (const cv::Size templ_size : {cv::Size(66, 15), cv::Size(21, 1), cv::Size(40, 17)}) {
      if (templ_size.height > image_size.height) continue;
      SCOPED_TRACE(testing::Message() << image_size << " " << templ_size);
      cv::Mat image(image_size, CV_32F), templ(templ_size, CV_32F);
      rng.fill(image, cv::RNG::UNIFORM, -255, 255);
      rng.fill(templ, cv::RNG::UNIFORM, -255, 255);
      const int width = row_transform_width(image_size.width);
      const int needed = image_size.height - templ_size.height + 1;
      cv::Mat templ_spectra, vector_spectra, portable_spectra, vector_out, portable_out;
      forward_rows(templ, width, templ_spectra);
      forward_image_rows(image, width, vector_spectra);
      forward_image_rows_portable(image, width, portable_spectra);
      ASSERT_EQ(vector_spectra.size(), portable_spectra.size());
      const double spectrum_scale = cv::norm(portable_spectra, cv::NORM_INF);
      EXPECT_LT(cv::norm(vector_spectra, portable_spectra, cv::NORM_INF), 1e-5 * spectrum_scale);
      correlate_rows(vector_spectra, templ_spectra, vector_out, needed);
      correlate_rows_portable(portable_spectra, templ_spectra, portable_out, needed);
      ASSERT_EQ(vector_out.size(), portable_out.size());
      const double out_scale = cv::norm(portable_out, cv::NORM_INF);
      EXPECT_LT(cv::norm(vector_out, portable_out, cv::NORM_INF), 1e-5 * out_scale);
    }
  }
}

}  // namespace
}  // namespace vision::spectral
