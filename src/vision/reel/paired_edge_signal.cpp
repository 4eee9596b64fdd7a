#include "vision/reel/paired_edge_signal.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "core/pynum.h"
#include "vision/reel/reel_filters.h"

namespace vision {
namespace {

constexpr int kDefaultWidth = 50;
constexpr double kAdaptiveMarkerValue = 175.0;

cv::Mat min_channel(const cv::Mat& crop) {
  cv::Mat out(crop.size(), CV_32F);
  for (int r = 0; r < crop.rows; ++r) {
    const auto* p = crop.ptr<cv::Vec3b>(r);
    float* o = out.ptr<float>(r);
    for (int c = 0; c < crop.cols; ++c) o[c] = std::min({p[c][0], p[c][1], p[c][2]});
  }
  return out;
}

// Columns a..b take, row by row, the linear blend of columns a - 1 and b + 1 (weights in float).
void paint_out(cv::Mat& image, int a, int b) {
  std::vector<float> weight(static_cast<std::size_t>(b - a + 1));
  for (int c = a; c <= b; ++c)
    weight[static_cast<std::size_t>(c - a)] =
        static_cast<float>(static_cast<double>(c - a + 1) / static_cast<double>(b - a + 2));
  for (int r = 0; r < image.rows; ++r) {
    float* row = image.ptr<float>(r);
    const float left = row[a - 1];
    const float right = row[b + 1];
    for (int c = a; c <= b; ++c) {
      const float w = weight[static_cast<std::size_t>(c - a)];
      row[c] = left * (1.0f - w) + right * w;
    }
  }
}

}  // namespace

PairedEdgeSignal paired_edge_signal(const cv::Mat& crop, const MarkerCandidate& marker, std::string_view color) {
  CV_Assert(crop.type() == CV_8UC3 && crop.cols >= 2);
  cv::Mat neutral_signal = min_channel(crop);
  cv::Mat gray8, gray;
  cv::cvtColor(crop, gray8, cv::COLOR_BGR2GRAY);
  gray8.convertTo(gray, CV_32F);

  const int last = crop.cols - 1;
  const int a = std::max(0, marker.left - 2);
  const int b = std::min(last, marker.left + marker.width + 2);
  if (a > 0 && b < last && a <= b) {
    paint_out(gray, a, b);
    paint_out(neutral_signal, a, b);
  }

  PairedEdgeSignal out;
  out.adaptive_stripe = color == "green" && marker.hsv_value[2] < kAdaptiveMarkerValue;
  StripeFilterResult filtered = suppress_bright_stripe(gray, crop, out.adaptive_stripe, neutral_signal);
  out.signal = filtered.filtered;
  out.stripe_pixels = filtered.changed;
  return out;
}

int paired_edge_width(const std::optional<double>& legacy_width) {
  if (!legacy_width || *legacy_width == 0.0) return kDefaultWidth;
  if (!std::isfinite(*legacy_width) || std::fabs(*legacy_width) > 1.0e6) return 0;
  return static_cast<int>(core::round_half_even(*legacy_width));
}

TopRows paired_edge_tops(double centroid_row) {
  const double rounded = core::round_half_even(centroid_row);
  if (!std::isfinite(rounded)) return {};
  const int r = static_cast<int>(core::clamp_low_wins(rounded, -1000.0, 1000.0));
  return {std::max(3, r - 12), std::min(41, r - 7)};
}

}  // namespace vision
