#include "vision/waves/wave_strip.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "vision/waves/numpy_sum.h"

namespace vision {
namespace {

constexpr int kCentreAboveAnchor = 33;  // the strip's centre row lies 33 rows above the anchor
constexpr int kHalfRows = 16;
constexpr int kNeedleFirst = 140;
constexpr int kNeedleLast = 164;
constexpr int kMaxNeedleColumns = 8;
constexpr double kMinNeedleMean = 90.0;
constexpr int kContrastFirstRow = 10;
constexpr int kContrastRows = 13;
constexpr int kContrastTop = 5;

struct Needle {
  double center;
  int lo;
  int hi;
};

// Grey level means of columns 140..164 over all strip rows.
std::optional<Needle> find_needle(const cv::Mat& gray) {
  constexpr int kCount = kNeedleLast - kNeedleFirst + 1;
  std::array<double, kCount> strength{};
  for (int i = 0; i < kCount; ++i) {
    int sum = 0;
    for (int r = 0; r < kWaveStripRows; ++r) sum += gray.at<uchar>(r, kNeedleFirst + i);
    strength[i] = sum / static_cast<double>(kWaveStripRows);
  }
  const double peak = *std::max_element(strength.begin(), strength.end());
  if (peak < kMinNeedleMean) return std::nullopt;
  const double limit = 0.8 * peak;
  std::array<double, kCount> weighted{};
  std::array<double, kCount> weights{};
  std::size_t n = 0;
  for (int i = 0; i < kCount; ++i) {
    if (strength[i] < limit) continue;
    if (n == kMaxNeedleColumns) return std::nullopt;
    weighted[n] = (kNeedleFirst + i) * strength[i];
    weights[n] = strength[i];
    ++n;
  }
  const double center = numpy_sum(std::span(weighted).first(n)) / numpy_sum(std::span(weights).first(n));
  return Needle{center, std::max(0, static_cast<int>(std::floor(center - 4.0))),
                std::min(kWaveStripColumns - 1, static_cast<int>(std::ceil(center + 4.0)))};
}

bool is_white(const cv::Vec3b& p) {
  const int lo = std::min({p[0], p[1], p[2]});
  const int hi = std::max({p[0], p[1], p[2]});
  return lo > 65 && hi - lo < 45;
}

// 2 x min(white rows 0..14, white rows 18..32) + white rows 15..17: a pulse counts only as far
// as it reaches on both sides of the line.
void white_heights(const cv::Mat& strip, std::array<int, kWaveStripColumns>& heights) {
  std::array<int, kWaveStripColumns> above{}, middle{}, below{};
  for (int r = 0; r < kWaveStripRows; ++r) {
    const auto* row = strip.ptr<cv::Vec3b>(r);
    auto& count = r < 15 ? above : (r < 18 ? middle : below);
    for (int c = 0; c < kWaveStripColumns; ++c) count[c] += is_white(row[c]) ? 1 : 0;
  }
  for (int c = 0; c < kWaveStripColumns; ++c) heights[c] = 2 * std::min(above[c], below[c]) + middle[c];
}

// The needle columns become the straight line between their two neighbours, truncated.
void bridge_needle(std::array<int, kWaveStripColumns>& heights, int lo, int hi) {
  const int p = lo - 1;
  const int q = hi + 1;
  const double slope = static_cast<double>(heights[q] - heights[p]) / (q - p);
  for (int c = lo; c <= hi; ++c) heights[c] = static_cast<int>(slope * (c - p) + heights[p]);
}

// The five largest of a column's values, kept in descending order as they arrive.
struct TopFive {
  std::array<int, kContrastTop> v{};  // signals are never negative, so zeros start the list
  void add(int x) {
    if (x <= v[kContrastTop - 1]) return;
    int i = kContrastTop - 1;
    for (; i > 0 && v[i - 1] < x; --i) v[i] = v[i - 1];
    v[i] = x;
  }
  int sum() const { return v[0] + v[1] + v[2] + v[3] + v[4]; }
};

void column_contrast(const cv::Mat& gray, std::array<double, kWaveStripColumns>& contrast) {
  std::array<TopFive, kWaveStripColumns> top{};
  for (int k = 0; k < kContrastRows; ++k) {
    const uchar* row = gray.ptr<uchar>(kContrastFirstRow + k);
    for (int c = 0; c < kWaveStripColumns; ++c) {
      const int from = std::max(0, c - 2);
      const int to = std::min(kWaveStripColumns - 1, c + 2);
      int background = row[from];
      for (int j = from + 1; j <= to; ++j) background = std::min<int>(background, row[j]);
      top[c].add(row[c] - background);
    }
  }
  for (int c = 0; c < kWaveStripColumns; ++c) contrast[c] = top[c].sum() / static_cast<double>(kContrastTop);
}

}  // namespace

std::optional<WaveStrip> measure_wave_strip(const cv::Mat& image, int x, int y) {
  if (image.type() != CV_8UC3) throw std::invalid_argument("wave strip: frame is not 8-bit BGR");
  const int cy = y - kCentreAboveAnchor;
  if (cy < 18 || x < 0 || x > image.cols - kWaveStripColumns || cy + kHalfRows >= image.rows) return std::nullopt;
  const cv::Mat strip = image(cv::Rect(x, cy - kHalfRows, kWaveStripColumns, kWaveStripRows));
  cv::Mat gray;
  cv::cvtColor(strip, gray, cv::COLOR_BGR2GRAY);

  const std::optional<Needle> needle = find_needle(gray);
  if (!needle) return std::nullopt;
  WaveStrip out;
  out.needle_center = needle->center;
  out.needle_lo = needle->lo;
  out.needle_hi = needle->hi;
  white_heights(strip, out.heights);
  bridge_needle(out.heights, out.needle_lo, out.needle_hi);
  column_contrast(gray, out.contrast);
  return out;
}

}  // namespace vision
