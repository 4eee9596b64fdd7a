#include "vision/matching/row_fft.h"

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace vision::spectral {
namespace {

bool has_avx2_fma() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
}

// Two arrays of `count` eight-float vectors (the real and the imaginary parts of one batch),
// 32-byte aligned, kept per thread and grown as needed.
float* batch_scratch(int count) {
  thread_local std::unique_ptr<float[]> storage;
  thread_local int capacity = 0;
  if (capacity < count) {
    storage = std::make_unique<float[]>(static_cast<std::size_t>(count) * 2 * kBatchRows + kBatchRows);
    capacity = count;
  }
  const auto address = reinterpret_cast<std::uintptr_t>(storage.get());
  return reinterpret_cast<float*>((address + 31) & ~std::uintptr_t{31});
}

#pragma GCC push_options
#pragma GCC target("avx2,fma")

struct Tables {
  int half;
  const float* cos;
  const float* sin;
  const float* rcos;
  const float* rsin;
  const int* reversed;
};

// Rows of an 8 x 8 block become its columns.
inline void transpose8(__m256 r[8]) {
  const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
  const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
  const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
  const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
  const __m256 s0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
  r[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
  r[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
  r[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
  r[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
  r[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
  r[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
  r[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
  r[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
}

// The sixteen values from `at` of a row `cols` long, zero past its end.
inline void load16(const float* row, int cols, int at, __m256& lo, __m256& hi) {
  if (at + 16 <= cols) {
    lo = _mm256_loadu_ps(row + at);
    hi = _mm256_loadu_ps(row + at + 8);
    return;
  }
  alignas(32) float part[16] = {};
  for (int i = 0; at + i < cols && i < 16; ++i) part[i] = row[at + i];
  lo = _mm256_load_ps(part);
  hi = _mm256_load_ps(part + 8);
}

// The even and the odd values of sixteen in a row, each in order.
inline void deinterleave(__m256 lo, __m256 hi, __m256& even, __m256& odd) {
  constexpr int kInOrder = 0xD8;  // 64-bit lanes 0, 2, 1, 3
  even = _mm256_castpd_ps(
      _mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0))), kInOrder));
  odd = _mm256_castpd_ps(
      _mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))), kInOrder));
}

inline void multiply(__m256 ar, __m256 ai, __m256 wr, __m256 wi, __m256& pr, __m256& pi) {
  pr = _mm256_fmsub_ps(ar, wr, _mm256_mul_ps(ai, wi));
  pi = _mm256_fmadd_ps(ar, wi, _mm256_mul_ps(ai, wr));
}

// One stage of forward_complex: butterflies of span h with the twiddles of every step-th entry.
inline void forward_stage(const Tables& t, __m256* zr, __m256* zi, int h, int step) {
  for (int j = 0; j < h; ++j) {
    const __m256 wr = _mm256_set1_ps(t.cos[j * step]), wi = _mm256_set1_ps(-t.sin[j * step]);
    for (int s = j; s < t.half; s += 2 * h) {
      const __m256 ar = zr[s], ai = zi[s], br = zr[s + h], bi = zi[s + h];
      zr[s] = _mm256_add_ps(ar, br);
      zi[s] = _mm256_add_ps(ai, bi);
      multiply(_mm256_sub_ps(ar, br), _mm256_sub_ps(ai, bi), wr, wi, zr[s + h], zi[s + h]);
    }
  }
}

// Two stages of forward_complex at once (spans 2q, then q), with the same arithmetic as one after
// the other but one pass over the data.
inline void forward_stage_pair(const Tables& t, __m256* zr, __m256* zi, int q, int step) {
  for (int j = 0; j < q; ++j) {
    const __m256 ar_w = _mm256_set1_ps(t.cos[j * step]), ai_w = _mm256_set1_ps(-t.sin[j * step]);
    const __m256 br_w = _mm256_set1_ps(t.cos[(j + q) * step]), bi_w = _mm256_set1_ps(-t.sin[(j + q) * step]);
    const __m256 cr_w = _mm256_set1_ps(t.cos[2 * j * step]), ci_w = _mm256_set1_ps(-t.sin[2 * j * step]);
    for (int s = j; s < t.half; s += 4 * q) {
      const __m256 r0 = zr[s], i0 = zi[s], r1 = zr[s + q], i1 = zi[s + q];
      const __m256 r2 = zr[s + 2 * q], i2 = zi[s + 2 * q], r3 = zr[s + 3 * q], i3 = zi[s + 3 * q];
      const __m256 b0r = _mm256_add_ps(r0, r2), b0i = _mm256_add_ps(i0, i2);
      const __m256 b1r = _mm256_add_ps(r1, r3), b1i = _mm256_add_ps(i1, i3);
      __m256 b2r, b2i, b3r, b3i;
      multiply(_mm256_sub_ps(r0, r2), _mm256_sub_ps(i0, i2), ar_w, ai_w, b2r, b2i);
      multiply(_mm256_sub_ps(r1, r3), _mm256_sub_ps(i1, i3), br_w, bi_w, b3r, b3i);
      zr[s] = _mm256_add_ps(b0r, b1r);
      zi[s] = _mm256_add_ps(b0i, b1i);
      multiply(_mm256_sub_ps(b0r, b1r), _mm256_sub_ps(b0i, b1i), cr_w, ci_w, zr[s + q], zi[s + q]);
      zr[s + 2 * q] = _mm256_add_ps(b2r, b3r);
      zi[s + 2 * q] = _mm256_add_ps(b2i, b3i);
      multiply(_mm256_sub_ps(b2r, b3r), _mm256_sub_ps(b2i, b3i), cr_w, ci_w, zr[s + 3 * q], zi[s + 3 * q]);
    }
  }
}

// In-place complex transform of `half` points, natural order in, bit-reversed order out
// (decimation in frequency), with the forward sign; stages two at a time.
void forward_complex(const Tables& t, __m256* zr, __m256* zi) {
  int h = t.half / 2, step = 1;
  for (; h >= 2; h /= 4, step *= 4) forward_stage_pair(t, zr, zi, h / 2, step);
  if (h == 1) forward_stage(t, zr, zi, 1, step);
}

// One stage of inverse_complex: butterflies of span h with the conjugate twiddles of every
// step-th entry.
inline void inverse_stage(const Tables& t, __m256* zr, __m256* zi, int h, int step) {
  for (int j = 0; j < h; ++j) {
    const __m256 wr = _mm256_set1_ps(t.cos[j * step]), wi = _mm256_set1_ps(t.sin[j * step]);
    for (int s = j; s < t.half; s += 2 * h) {
      const __m256 ar = zr[s], ai = zi[s];
      __m256 pr, pi;
      multiply(zr[s + h], zi[s + h], wr, wi, pr, pi);
      zr[s] = _mm256_add_ps(ar, pr);
      zi[s] = _mm256_add_ps(ai, pi);
      zr[s + h] = _mm256_sub_ps(ar, pr);
      zi[s + h] = _mm256_sub_ps(ai, pi);
    }
  }
}

// Two stages of inverse_complex at once (spans h, then 2h), with the same arithmetic as one
// after the other but one pass over the data.
inline void inverse_stage_pair(const Tables& t, __m256* zr, __m256* zi, int h, int step) {
  for (int j = 0; j < h; ++j) {
    const __m256 ar_w = _mm256_set1_ps(t.cos[j * step]), ai_w = _mm256_set1_ps(t.sin[j * step]);
    const __m256 br_w = _mm256_set1_ps(t.cos[j * step / 2]), bi_w = _mm256_set1_ps(t.sin[j * step / 2]);
    const __m256 cr_w = _mm256_set1_ps(t.cos[(j + h) * step / 2]), ci_w = _mm256_set1_ps(t.sin[(j + h) * step / 2]);
    for (int s = j; s < t.half; s += 4 * h) {
      __m256 pr, pi, qr, qi;
      multiply(zr[s + h], zi[s + h], ar_w, ai_w, pr, pi);
      multiply(zr[s + 3 * h], zi[s + 3 * h], ar_w, ai_w, qr, qi);
      const __m256 b0r = _mm256_add_ps(zr[s], pr), b0i = _mm256_add_ps(zi[s], pi);
      const __m256 b1r = _mm256_sub_ps(zr[s], pr), b1i = _mm256_sub_ps(zi[s], pi);
      const __m256 b2r = _mm256_add_ps(zr[s + 2 * h], qr), b2i = _mm256_add_ps(zi[s + 2 * h], qi);
      const __m256 b3r = _mm256_sub_ps(zr[s + 2 * h], qr), b3i = _mm256_sub_ps(zi[s + 2 * h], qi);
      multiply(b2r, b2i, br_w, bi_w, pr, pi);
      multiply(b3r, b3i, cr_w, ci_w, qr, qi);
      zr[s] = _mm256_add_ps(b0r, pr);
      zi[s] = _mm256_add_ps(b0i, pi);
      zr[s + 2 * h] = _mm256_sub_ps(b0r, pr);
      zi[s + 2 * h] = _mm256_sub_ps(b0i, pi);
      zr[s + h] = _mm256_add_ps(b1r, qr);
      zi[s + h] = _mm256_add_ps(b1i, qi);
      zr[s + 3 * h] = _mm256_sub_ps(b1r, qr);
      zi[s + 3 * h] = _mm256_sub_ps(b1i, qi);
    }
  }
}

// In-place complex transform of `half` points, bit-reversed order in, natural order out
// (decimation in time), with the inverse sign and no scaling; stages two at a time.
void inverse_complex(const Tables& t, __m256* zr, __m256* zi) {
  int h = 1, step = t.half / 2;
  for (; 2 * h < t.half; h *= 4, step /= 4) inverse_stage_pair(t, zr, zi, h, step);
  if (h < t.half) inverse_stage(t, zr, zi, h, step);
}

// The real transform of 2 * half points as a complex one of half points: z(n) = x(2n) + i x(2n+1),
// then X(k) = E(k) + W^k O(k) with E and O the spectra of the even and the odd points, taken from
// Z(k) and conj(Z(half - k)), and W = exp(-2 pi i / (2 half)).
void forward_batch(const Tables& t, const float* const* rows, int count, int cols, __m256* zr, __m256* zi, float* re,
                   float* im, std::size_t stride) {
  const int n = t.half;
  for (int c = 0; c < 2 * n; c += 16) {
    __m256 even[8], odd[8];
    for (int l = 0; l < kBatchRows; ++l) {
      if (l < count && c < cols) {
        __m256 lo, hi;
        load16(rows[l], cols, c, lo, hi);
        deinterleave(lo, hi, even[l], odd[l]);
      } else {
        even[l] = odd[l] = _mm256_setzero_ps();
      }
    }
    transpose8(even);
    transpose8(odd);
    for (int j = 0; j < 8; ++j) {
      zr[c / 2 + j] = even[j];
      zi[c / 2 + j] = odd[j];
    }
  }
  forward_complex(t, zr, zi);
  const __m256 half_value = _mm256_set1_ps(0.5f);
  for (int k = 0; k <= n; ++k) {
    const int a = t.reversed[k % n], b = t.reversed[(n - k) % n];
    // Z(k) and conj(Z(n - k)).
    const __m256 sr = _mm256_add_ps(zr[a], zr[b]), si = _mm256_sub_ps(zi[a], zi[b]);
    const __m256 dr = _mm256_sub_ps(zr[a], zr[b]), di = _mm256_add_ps(zi[a], zi[b]);
    // E = (sr, si) / 2, O = (di, -dr) / 2, W^k = (cos, -sin).
    const __m256 er = _mm256_mul_ps(sr, half_value), ei = _mm256_mul_ps(si, half_value);
    const __m256 orr = _mm256_mul_ps(di, half_value), oi = _mm256_mul_ps(dr, _mm256_set1_ps(-0.5f));
    const __m256 wr = _mm256_set1_ps(t.rcos[k]), wi = _mm256_set1_ps(-t.rsin[k]);
    __m256 xr = _mm256_add_ps(er, _mm256_fmsub_ps(wr, orr, _mm256_mul_ps(wi, oi)));
    __m256 xi = _mm256_add_ps(ei, _mm256_fmadd_ps(wr, oi, _mm256_mul_ps(wi, orr)));
    if (k == 0 || k == n) xi = _mm256_setzero_ps();  // the spectrum of real rows is real there
    _mm256_storeu_ps(re + k * stride, xr);
    _mm256_storeu_ps(im + k * stride, xi);
  }
}

// The inverse of forward_batch: Z'(k) = E'(k) + i O'(k) with E' = X(k) + conj(X(half - k)) and
// O' = (X(k) - conj(X(half - k))) conj(W^k), which is twice the Z of the forward direction;
// the complex inverse of half points then gives 2 half = width times the rows.
void inverse_batch(const Tables& t, const float* re, const float* im, std::size_t stride, __m256* zr, __m256* zi,
                   float* const* rows, int count) {
  const int n = t.half;
  const auto imaginary = [&](int k) {
    return k == 0 || k == n ? _mm256_setzero_ps() : _mm256_loadu_ps(im + k * stride);
  };
  for (int k = 0; k < n; ++k) {
    const __m256 ar = _mm256_loadu_ps(re + k * stride), ai = imaginary(k);
    const __m256 br = _mm256_loadu_ps(re + (n - k) * stride), bi = imaginary(n - k);
    const __m256 er = _mm256_add_ps(ar, br), ei = _mm256_sub_ps(ai, bi);
    const __m256 dr = _mm256_sub_ps(ar, br), di = _mm256_add_ps(ai, bi);
    const __m256 wr = _mm256_set1_ps(t.rcos[k]), wi = _mm256_set1_ps(t.rsin[k]);
    const __m256 orr = _mm256_fmsub_ps(dr, wr, _mm256_mul_ps(di, wi));
    const __m256 oi = _mm256_fmadd_ps(dr, wi, _mm256_mul_ps(di, wr));
    const int at = t.reversed[k];
    zr[at] = _mm256_sub_ps(er, oi);
    zi[at] = _mm256_add_ps(ei, orr);
  }
  inverse_complex(t, zr, zi);
  for (int m = 0; m < n; m += 8) {
    __m256 r[8], i[8];
    for (int j = 0; j < 8; ++j) {
      r[j] = zr[m + j];
      i[j] = zi[m + j];
    }
    transpose8(r);
    transpose8(i);
    for (int l = 0; l < count; ++l) {
      const __m256 lo = _mm256_unpacklo_ps(r[l], i[l]), hi = _mm256_unpackhi_ps(r[l], i[l]);
      _mm256_storeu_ps(rows[l] + 2 * m, _mm256_permute2f128_ps(lo, hi, 0x20));
      _mm256_storeu_ps(rows[l] + 2 * m + 8, _mm256_permute2f128_ps(lo, hi, 0x31));
    }
  }
}

#pragma GCC pop_options

}  // namespace

bool RowFft::available(int width) { return has_avx2_fma() && width >= 16 && (width & (width - 1)) == 0; }

const RowFft& RowFft::of_width(int width) {
  static std::mutex mutex;
  static std::map<int, std::unique_ptr<RowFft>> made;
  std::lock_guard<std::mutex> lock(mutex);
  auto& found = made[width];
  if (!found) found = std::make_unique<RowFft>(width);
  return *found;
}

RowFft::RowFft(int width) : width_(width), half_(width / 2) {
  if (!available(width)) throw std::invalid_argument("row transforms need AVX2 and a power-of-two width");
  const double pi = std::acos(-1.0);
  for (int t = 0; t < half_ / 2; ++t) {
    cos_.push_back(static_cast<float>(std::cos(2 * pi * t / half_)));
    sin_.push_back(static_cast<float>(std::sin(2 * pi * t / half_)));
  }
  for (int k = 0; k <= half_; ++k) {
    rcos_.push_back(static_cast<float>(std::cos(2 * pi * k / width_)));
    rsin_.push_back(static_cast<float>(std::sin(2 * pi * k / width_)));
  }
  int bits = 0;
  while ((1 << bits) < half_) ++bits;
  for (int k = 0; k < half_; ++k) {
    int r = 0;
    for (int b = 0; b < bits; ++b) r |= ((k >> b) & 1) << (bits - 1 - b);
    reversed_.push_back(r);
  }
}

void RowFft::forward(const float* const* rows, int count, int cols, float* re, float* im, std::size_t stride) const {
  float* scratch = batch_scratch(half_);
  auto* zr = reinterpret_cast<__m256*>(scratch);
  const Tables t{half_, cos_.data(), sin_.data(), rcos_.data(), rsin_.data(), reversed_.data()};
  forward_batch(t, rows, count, cols, zr, zr + half_, re, im, stride);
}

void RowFft::inverse(const float* re, const float* im, std::size_t stride, float* const* rows, int count) const {
  float* scratch = batch_scratch(half_);
  auto* zr = reinterpret_cast<__m256*>(scratch);
  const Tables t{half_, cos_.data(), sin_.data(), rcos_.data(), rsin_.data(), reversed_.data()};
  inverse_batch(t, re, im, stride, zr, zr + half_, rows, count);
}

}  // namespace vision::spectral
