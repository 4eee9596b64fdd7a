#include "vision/reel/reel_filters.h"

#include <algorithm>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "core/pynum.h"
#include "vision/reel/reel_components.h"

namespace vision {
namespace {

constexpr double kDefaultThreshold = 175.0;
constexpr int kDefaultNeutralSpread = 45;
constexpr double kAdaptiveNeutralShare = 0.2;
constexpr int kAdaptiveMinNeutral = 20;
constexpr int kMinStripeWidth = 65;
constexpr int kMaxStripeHeight = 32;
constexpr int kMinStripeArea = 120;
constexpr std::size_t kMinValidRows = 6;
constexpr std::size_t kAdaptiveMaxMissingRows = 14;

// 1 where the pixel is neutral in the chosen mode.
cv::Mat neutral_mask(const cv::Mat& color, bool adaptive) {
  cv::Mat neutral(color.size(), CV_8U);
  for (int r = 0; r < color.rows; ++r) {
    const auto* p = color.ptr<cv::Vec3b>(r);
    auto* n = neutral.ptr<unsigned char>(r);
    for (int c = 0; c < color.cols; ++c) {
      const int hi = std::max({p[c][0], p[c][1], p[c][2]});
      const int lo = std::min({p[c][0], p[c][1], p[c][2]});
      const int spread = hi - lo;
      n[c] = adaptive ? (spread < kAdaptiveNeutralShare * std::max(1, hi))
                      : (spread < kDefaultNeutralSpread);
    }
  }
  return neutral;
}

// Marks every component of the closed bright mask that has a stripe's shape.
cv::Mat stripe_mask(const cv::Mat& bright) {
  cv::Mat closed;
  cv::morphologyEx(bright, closed, cv::MORPH_CLOSE,
                   cv::getStructuringElement(cv::MORPH_RECT, cv::Size(9, 1)));
  cv::Mat labels, stats, centroids;
  const int count = label_components(closed, labels, stats, centroids);
  std::vector<unsigned char> stripe(static_cast<std::size_t>(count), 0);
  bool any = false;
  for (int label = 1; label < count; ++label) {
    const int width = stats.at<int>(label, cv::CC_STAT_WIDTH);
    const int height = stats.at<int>(label, cv::CC_STAT_HEIGHT);
    const int area = stats.at<int>(label, cv::CC_STAT_AREA);
    const bool is_stripe = width >= kMinStripeWidth && height <= kMaxStripeHeight &&
                           static_cast<double>(width) / std::max(1, height) > 3.0 &&
                           area >= kMinStripeArea;
    stripe[static_cast<std::size_t>(label)] = is_stripe;
    any = any || is_stripe;
  }
  if (!any) return {};
  cv::Mat mask(bright.size(), CV_8U);
  for (int r = 0; r < mask.rows; ++r) {
    const int* l = labels.ptr<int>(r);
    auto* m = mask.ptr<unsigned char>(r);
    for (int c = 0; c < mask.cols; ++c) m[c] = stripe[static_cast<std::size_t>(l[c])];
  }
  cv::dilate(mask, mask, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(1, 3)));
  return mask;
}

// Replaces the masked rows of column `x` by linear interpolation through the unmasked rows (ends
// held), as numpy's interp computes it. Returns the number of rows replaced.
int interpolate_column(cv::Mat& filtered, const cv::Mat& mask, int x, bool adaptive,
                       std::vector<int>& missing, std::vector<int>& valid) {
  missing.clear();
  valid.clear();
  for (int r = 0; r < mask.rows; ++r) (mask.at<unsigned char>(r, x) ? missing : valid).push_back(r);
  if (missing.empty()) return 0;
  if (valid.size() < kMinValidRows) return 0;
  if (adaptive && missing.size() > kAdaptiveMaxMissingRows) return 0;

  std::size_t j = 0;  // valid[j] <= row < valid[j + 1] once past the first valid row
  for (int row : missing) {
    double value;
    if (row < valid.front()) {
      value = filtered.at<float>(valid.front(), x);
    } else if (row > valid.back()) {
      value = filtered.at<float>(valid.back(), x);
    } else {
      while (valid[j + 1] < row) ++j;
      const double y0 = filtered.at<float>(valid[j], x);
      const double y1 = filtered.at<float>(valid[j + 1], x);
      const double slope = (y1 - y0) / static_cast<double>(valid[j + 1] - valid[j]);
      value = slope * static_cast<double>(row - valid[j]) + y0;
    }
    filtered.at<float>(row, x) = static_cast<float>(value);
  }
  return static_cast<int>(missing.size());
}

}  // namespace

StripeFilterResult suppress_bright_stripe(const cv::Mat& gray, const cv::Mat& color, bool adaptive,
                                          const cv::Mat& signal) {
  const cv::Mat& source = signal.empty() ? gray : signal;
  CV_Assert(gray.type() == CV_32F && source.type() == CV_32F && color.type() == CV_8UC3);
  CV_Assert(gray.size() == color.size() && source.size() == color.size());

  const cv::Mat neutral = neutral_mask(color, adaptive);
  double threshold = kDefaultThreshold;
  if (adaptive) {
    std::vector<double> levels;
    for (int r = 0; r < gray.rows; ++r) {
      const auto* n = neutral.ptr<unsigned char>(r);
      const float* g = gray.ptr<float>(r);
      for (int c = 0; c < gray.cols; ++c)
        if (n[c]) levels.push_back(g[c]);
    }
    if (levels.size() < static_cast<std::size_t>(kAdaptiveMinNeutral)) return {source, 0};
    threshold = core::clamp_low_wins(0.85 * core::percentile_linear(std::move(levels), 95.0), 70.0,
                                     kDefaultThreshold);
  }

  cv::Mat bright(gray.size(), CV_8U);
  for (int r = 0; r < gray.rows; ++r) {
    const auto* n = neutral.ptr<unsigned char>(r);
    const float* g = gray.ptr<float>(r);
    auto* b = bright.ptr<unsigned char>(r);
    for (int c = 0; c < gray.cols; ++c) b[c] = (n[c] && g[c] > threshold) ? 1 : 0;
  }

  const cv::Mat mask = stripe_mask(bright);
  if (mask.empty()) return {source, 0};

  StripeFilterResult result{source.clone(), 0};
  cv::Mat column_hits;
  cv::reduce(mask, column_hits, 0, cv::REDUCE_MAX);
  std::vector<int> missing, valid;
  for (int x = 0; x < mask.cols; ++x) {
    if (!column_hits.at<unsigned char>(0, x)) continue;
    result.changed += interpolate_column(result.filtered, mask, x, adaptive, missing, valid);
  }
  return result;
}

}  // namespace vision
