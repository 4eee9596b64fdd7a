#include "vision/matching/window_deviations.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <immintrin.h>

#include <opencv2/core/hal/intrin.hpp>

namespace vision {
namespace {

bool has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// inverse_deviations_row with 256-bit vectors, eight windows at a time, in the same operations
// and order (so to the bit the same values); the caller checks that the processor has AVX2.
__attribute__((target("avx2"))) inline __m128 variances4(const double* s0, const double* s1, const double* q0,
                                                         const double* q1, int tw, __m256d area, int i) {
  const __m256d sum = _mm256_add_pd(
      _mm256_sub_pd(_mm256_sub_pd(_mm256_loadu_pd(s0 + i), _mm256_loadu_pd(s0 + i + tw)), _mm256_loadu_pd(s1 + i)),
      _mm256_loadu_pd(s1 + i + tw));
  const __m256d sq = _mm256_add_pd(
      _mm256_sub_pd(_mm256_sub_pd(_mm256_loadu_pd(q0 + i), _mm256_loadu_pd(q0 + i + tw)), _mm256_loadu_pd(q1 + i)),
      _mm256_loadu_pd(q1 + i + tw));
  const __m256d zero = _mm256_setzero_pd();
  const __m256d diff2 = _mm256_max_pd(_mm256_sub_pd(sq, _mm256_mul_pd(_mm256_mul_pd(sum, sum), area)), zero);
  const __m256d flat_below = _mm256_min_pd(_mm256_set1_pd(0.5), _mm256_mul_pd(_mm256_set1_pd(10 * FLT_EPSILON), sq));
  const __m256d flat = _mm256_cmp_pd(diff2, flat_below, _CMP_LE_OQ);
  return _mm256_cvtpd_ps(_mm256_blendv_pd(diff2, zero, flat));
}

__attribute__((target("avx2"))) int inverse_deviations_avx2(const double* s0, const double* s1, const double* q0,
                                                            const double* q1, int tw, double inv_area, float* row,
                                                            int count) {
  const __m256d area = _mm256_set1_pd(inv_area);
  const __m256 one = _mm256_set1_ps(1.0f), none = _mm256_setzero_ps();
  int x = 0;
  for (; x + 8 <= count; x += 8) {
    const __m256 diff2 =
        _mm256_set_m128(variances4(s0, s1, q0, q1, tw, area, x + 4), variances4(s0, s1, q0, q1, tw, area, x));
    const __m256 inverse = _mm256_div_ps(one, _mm256_sqrt_ps(diff2));
    _mm256_storeu_ps(row + x, _mm256_blendv_ps(inverse, none, _mm256_cmp_ps(diff2, none, _CMP_EQ_OQ)));
  }
  return x;
}

}  // namespace

// One row of window_deviations. The window's sum of squared deviations is taken in double from
// the integral images' rows above (s0, q0) and below (s1, q1) the windows, as the library does;
// the reciprocal square root in float, four windows at a time where the machine has vectors.
void inverse_deviations_row(const double* s0, const double* s1, const double* q0, const double* q1, int tw,
                            double inv_area, float* row, int count) {
  int x = 0;
  if (has_avx2()) x = inverse_deviations_avx2(s0, s1, q0, q1, tw, inv_area, row, count);
#if CV_SIMD128_64F
  const cv::v_float64x2 zero = cv::v_setzero_f64(), half = cv::v_setall_f64(0.5);
  const cv::v_float64x2 epsilon = cv::v_setall_f64(10 * FLT_EPSILON);
  const cv::v_float64x2 area = cv::v_setall_f64(inv_area);
  const cv::v_float32x4 one = cv::v_setall_f32(1.0f), none = cv::v_setzero_f32();
  // A flat window's variance is reported as 0 and its result set to 0 below.
  const auto variance = [&](int i) {
    const cv::v_float64x2 sum =
        cv::v_load(s0 + i) - cv::v_load(s0 + i + tw) - cv::v_load(s1 + i) + cv::v_load(s1 + i + tw);
    const cv::v_float64x2 sq =
        cv::v_load(q0 + i) - cv::v_load(q0 + i + tw) - cv::v_load(q1 + i) + cv::v_load(q1 + i + tw);
    const cv::v_float64x2 diff2 = cv::v_max(sq - sum * sum * area, zero);
    return cv::v_select(diff2 <= cv::v_min(half, epsilon * sq), zero, diff2);
  };
  for (; x + 4 <= count; x += 4) {
    const cv::v_float32x4 diff2 = cv::v_cvt_f32(variance(x), variance(x + 2));
    cv::v_store(row + x, cv::v_select(diff2 == none, none, one / cv::v_sqrt(diff2)));
  }
#endif
  for (; x < count; ++x) {
    const double sum = s0[x] - s0[x + tw] - s1[x] + s1[x + tw];
    const double sq = q0[x] - q0[x + tw] - q1[x] + q1[x + tw];
    const double diff2 = std::max(sq - sum * sum * inv_area, 0.0);
    const float variance = diff2 <= std::min(0.5, 10 * FLT_EPSILON * sq) ? 0.0f : static_cast<float>(diff2);
    row[x] = variance == 0.0f ? 0.0f : 1.0f / std::sqrt(variance);
  }
}

}  // namespace vision
