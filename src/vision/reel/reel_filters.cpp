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

// Whether a pixel is neutral: its channels spread by less than 45 (default mode), or by less than
// 0.2 x max(1, its brightest channel) (adaptive mode).
bool neutral(const cv::Vec3b& p, bool adaptive) {
  const int hi = std::max({p[0], p[1], p[2]});
  const int spread = hi - std::min({p[0], p[1], p[2]});
  return adaptive ? spread < kAdaptiveNeutralShare * std::max(1, hi) : spread < kDefaultNeutralSpread;
}

// The gray levels of the neutral pixels, row by row.
std::vector<double> neutral_levels(const cv::Mat& gray, const cv::Mat& color, bool adaptive) {
  std::vector<double> levels;
  for (int r = 0; r < gray.rows; ++r) {
    const auto* p = color.ptr<cv::Vec3b>(r);
    const float* g = gray.ptr<float>(r);
    for (int c = 0; c < gray.cols; ++c)
      if (neutral(p[c], adaptive)) levels.push_back(g[c]);
  }
  return levels;
}

// Marks every component of the closed bright mask that has a stripe's shape.
cv::Mat stripe_mask(const cv::Mat& bright) {
  cv::Mat closed;
  cv::morphologyEx(bright, closed, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(9, 1)));
  if (cv::countNonZero(closed) < kMinStripeArea) return {};  // no component can be a stripe
  cv::Mat labels, stats, centroids;
  const int count = label_components(closed, labels, stats, centroids);
  std::vector<unsigned char> stripe(static_cast<std::size_t>(count), 0);
  bool any = false;
  for (int label = 1; label < count; ++label) {
    const int width = stats.at<int>(label, cv::CC_STAT_WIDTH);
    const int height = stats.at<int>(label, cv::CC_STAT_HEIGHT);
    const int area = stats.at<int>(label, cv::CC_STAT_AREA);
    const bool is_stripe = width >= kMinStripeWidth && height <= kMaxStripeHeight &&
                           static_cast<double>(width) / std::max(1, height) > 3.0 && area >= kMinStripeArea;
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
// held): the slope of the enclosing pair times the distance from its lower row, plus that row's
// value, in double. Returns the number of rows replaced.
int interpolate_column(cv::Mat& filtered, const unsigned char* column_mask, int x, bool adaptive,
                       std::vector<int>& missing, std::vector<int>& valid) {
  missing.clear();
  valid.clear();
  for (int r = 0; r < filtered.rows; ++r) (column_mask[r] ? missing : valid).push_back(r);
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

  double threshold = kDefaultThreshold;
  if (adaptive) {
    std::vector<double> levels = neutral_levels(gray, color, adaptive);
    if (levels.size() < static_cast<std::size_t>(kAdaptiveMinNeutral)) return {source, 0};
    threshold = core::clamp_low_wins(0.85 * core::percentile_linear(std::move(levels), 95.0), 70.0, kDefaultThreshold);
  }

  cv::Mat bright(gray.size(), CV_8U);
  bool any_bright = false;
  for (int r = 0; r < gray.rows; ++r) {
    const auto* p = color.ptr<cv::Vec3b>(r);
    const float* g = gray.ptr<float>(r);
    auto* b = bright.ptr<unsigned char>(r);
    for (int c = 0; c < gray.cols; ++c) {
      b[c] = g[c] > threshold && neutral(p[c], adaptive);
      any_bright = any_bright || b[c];
    }
  }
  if (!any_bright) return {source, 0};

  const cv::Mat mask = stripe_mask(bright);
  if (mask.empty()) return {source, 0};

  StripeFilterResult result{source.clone(), 0};
  cv::Mat columns;  // row x of `columns` is column x of the mask
  cv::transpose(mask, columns);
  std::vector<int> missing, valid;
  for (int x = 0; x < columns.rows; ++x) {
    const unsigned char* column = columns.ptr<unsigned char>(x);
    if (std::find(column, column + columns.cols, 1) == column + columns.cols) continue;
    result.changed += interpolate_column(result.filtered, column, x, adaptive, missing, valid);
  }
  return result;
}

}  // namespace vision
