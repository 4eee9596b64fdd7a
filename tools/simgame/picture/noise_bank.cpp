#include "picture/noise_bank.h"

#include <opencv2/core/hal/intrin.hpp>

namespace simgame {
namespace {

// out[i] = saturate(out[i] + noise[i]) over `bytes` bytes. An unsigned byte shifted by -128 is a
// signed one, so the saturating signed addition clips the sum exactly at 0 and 255.
void add_signed(std::uint8_t* out, const std::int8_t* noise, int bytes) {
  int i = 0;
#if CV_SIMD
  const cv::v_uint8 flip = cv::vx_setall_u8(0x80);
  for (; i + cv::v_uint8::nlanes <= bytes; i += cv::v_uint8::nlanes) {
    const cv::v_int8 shifted = cv::v_reinterpret_as_s8(cv::vx_load(out + i) ^ flip);
    const cv::v_int8 sum = shifted + cv::vx_load(noise + i);  // saturating
    cv::v_store(out + i, cv::v_reinterpret_as_u8(sum) ^ flip);
  }
#endif
  for (; i < bytes; ++i) out[i] = cv::saturate_cast<std::uint8_t>(out[i] + noise[i]);
}

}  // namespace

NoiseBank::NoiseBank(cv::Size size, double sigma, std::uint64_t seed)
    : size_(size), rng_(seed * 0x9E3779B97F4A7C15ull + 7) {
  if (sigma <= 0.0 || size.area() <= 0) return;
  fields_.resize(kFields);
  cv::parallel_for_(cv::Range(0, kFields), [&](const cv::Range& range) {
    for (int k = range.start; k < range.end; ++k) {
      cv::RNG rng(seed * 0x2545F4914F6CDD1Dull + 1000003ull * static_cast<std::uint64_t>(k) + 1);
      cv::Mat wide(size, CV_16SC4);
      rng.fill(wide, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar(sigma, sigma, sigma, 0));
      wide.convertTo(fields_[k], CV_8S);  // rounds and clips
    }
  });
}

void NoiseBank::apply(cv::Mat& frame) {
  if (fields_.empty()) return;
  CV_Assert(frame.type() == CV_8UC4 && frame.size() == size_);
  int field = rng_.uniform(0, last_ < 0 ? kFields : kFields - 1);
  if (last_ >= 0 && field >= last_) ++field;  // never the previous field twice in a row
  last_ = field;
  const cv::Mat& noise = fields_[field];
  const int dx = rng_.uniform(0, size_.width);
  const int dy = rng_.uniform(0, size_.height);
  // Frame column x takes noise column (x + dx) mod width: two runs per row.
  const int first = (size_.width - dx) * 4;
  const int second = dx * 4;
  cv::parallel_for_(
      cv::Range(0, size_.height),
      [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
          std::uint8_t* out = frame.ptr<std::uint8_t>(y);
          const std::int8_t* source = noise.ptr<std::int8_t>((y + dy) % size_.height);
          add_signed(out, source + second, first);
          add_signed(out + first, source, second);
        }
      },
      8);
}

}  // namespace simgame
