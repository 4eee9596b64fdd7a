#pragma once
// Real discrete Fourier transforms of power-of-two length, eight rows at a time: each vector
// lane carries one row, so every butterfly works on eight rows at once and no shuffling happens
// inside the transform. Used for the row spectra of the frequency-domain template matching,
// where hundreds of rows of one width are transformed per image. Needs AVX2 and FMA.
#include <cstddef>
#include <vector>

namespace vision::spectral {

inline constexpr int kBatchRows = 8;

class RowFft {
 public:
  // Whether this machine runs the transforms and `width` is one they take (a power of two,
  // at least 16).
  static bool available(int width);
  // The transform of that width, made once and shared (thread-safe).
  static const RowFft& of_width(int width);

  explicit RowFft(int width);

  int width() const { return width_; }
  int bins() const { return width_ / 2 + 1; }

  // Spectra of up to eight rows (`rows[0 .. count)`, each `cols` <= width floats, zero-padded to
  // the width; the missing rows are zero): frequency k of row l goes to re[k * stride + l] and
  // im[k * stride + l], k < bins. Unnormalised, as cv::dft.
  void forward(const float* const* rows, int count, int cols, float* re, float* im, std::size_t stride) const;

  // The inverse of spectra in that layout (re and im read alike, the imaginary parts of the
  // first and last frequency ignored), unnormalised as cv::dft with DFT_INVERSE: `width` times
  // the real rows, of which the first `count` are written to rows[0 .. count), width floats each.
  void inverse(const float* re, const float* im, std::size_t stride, float* const* rows, int count) const;

 private:
  int width_;
  int half_;                // the complex transform's length, width / 2
  std::vector<float> cos_;  // cos(2 pi t / half) and sin, t < half / 2: the complex twiddles
  std::vector<float> sin_;
  std::vector<float> rcos_;  // cos(2 pi k / width) and sin, k <= half: the real split's twiddles
  std::vector<float> rsin_;
  std::vector<int> reversed_;  // bit-reversed index of each k < half
};

}  // namespace vision::spectral
