#include "vision/reel/paired_edges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "core/pynum.h"
#include "vision/reel/paired_edge_signal.h"

namespace vision {
namespace {

constexpr int kMinWidth = 7;
constexpr std::array<int, 3> kHeights{17, 18, 19};
constexpr double kExcluded = -1000000.0;
constexpr double kEdgeLow = -40.0;
constexpr double kEdgeHigh = 60.0;
constexpr double kSupportContrast = 2.0;
constexpr double kPairWeight = 1.2;
constexpr double kSupportPenalty = 80.0;
constexpr double kGreenMargin = 3.0;
constexpr double kTrackingFreeColumns = 15.0;
constexpr double kTrackingSlope = 0.25;
constexpr double kTrackingMaxPenalty = 12.0;
// Border contrasts are summed as 32.32 fixed-point integers: equal sets of columns then give
// bit-equal box means wherever they lie, so clean edges tie exactly and the leftmost start wins.
constexpr double kFixedScale = 4294967296.0;

double clip_edge(double v) { return core::clamp_low_wins(v, kEdgeLow, kEdgeHigh); }

// Mean of rows [from, to) of column c.
double column_mean(const cv::Mat& s, int from, int to, int c) {
  double sum = 0.0;
  for (int r = from; r < to; ++r) sum += s.at<float>(r, c);
  return sum / (to - from);
}

struct Scratch {
  std::vector<double> contrast;
  std::vector<std::int64_t> border_sum;  // prefix sums of the clipped border contrast, fixed point
  std::vector<int> support_count;        // prefix counts of columns with contrast > 2.0
  std::vector<double> column;
};

// Everything one (top, height) pair gives for one start column.
struct Candidate {
  double score;
  double pixel_score;
  double horizontal;
  double left_edge;
  double right_edge;
  double support;
};

class PairScorer {
 public:
  PairScorer(const cv::Mat& signal, int width, const MarkerCandidate& marker, bool green,
             const PairedEdgeOptions& options)
      : s_(signal), width_(width), marker_(marker), green_(green), options_(options),
        support_required_(options.quantile > 0.25 ? 0.5 : 0.75) {}

  // Fills the column vectors of the pair (t, h); afterwards `candidate(start)` scores a start.
  void prepare(int t, int h) {
    const int cols = s_.cols;
    scratch_.contrast.resize(static_cast<std::size_t>(cols));
    scratch_.border_sum.assign(static_cast<std::size_t>(cols) + 1, 0);
    scratch_.support_count.assign(static_cast<std::size_t>(cols) + 1, 0);
    const int rows = h - 4;
    const int order = static_cast<int>(core::clamp_low_wins(
        std::trunc(options_.quantile * (h - 5)), 0.0, static_cast<double>(rows - 1)));
    scratch_.column.resize(static_cast<std::size_t>(rows));
    for (int c = 0; c < cols; ++c) {
      const double above = column_mean(s_, t - 3, t, c);
      const double below = column_mean(s_, t + h, t + h + 3, c);
      const double upper = column_mean(s_, t + 1, t + 4, c) - above;
      const double lower = column_mean(s_, t + h - 4, t + h - 1, c) - below;
      for (int k = 0; k < rows; ++k) {
        const int y = t + 2 + k;
        const double fraction = (y - t + 1.5) / (h + 2.0);
        const double background = above * (1.0 - fraction) + below * fraction;
        scratch_.column[static_cast<std::size_t>(k)] = s_.at<float>(y, c) - background;
      }
      std::nth_element(scratch_.column.begin(), scratch_.column.begin() + order,
                       scratch_.column.end());
      const double contrast = scratch_.column[static_cast<std::size_t>(order)];
      scratch_.contrast[static_cast<std::size_t>(c)] = contrast;
      const auto fixed = static_cast<std::int64_t>(
          std::llround(clip_edge(std::min(upper, lower)) * kFixedScale));
      scratch_.border_sum[static_cast<std::size_t>(c) + 1] =
          scratch_.border_sum[static_cast<std::size_t>(c)] + fixed;
      scratch_.support_count[static_cast<std::size_t>(c) + 1] =
          scratch_.support_count[static_cast<std::size_t>(c)] + (contrast > kSupportContrast);
    }
  }

  Candidate candidate(int start) const {
    const int interior = width_ - 6;  // columns start + 3 .. start + width - 4
    const auto from = static_cast<std::size_t>(start + 3);
    const auto to = from + static_cast<std::size_t>(interior);
    const double horizontal =
        static_cast<double>(scratch_.border_sum[to] - scratch_.border_sum[from]) / kFixedScale /
        interior;
    const double support =
        static_cast<double>(scratch_.support_count[to] - scratch_.support_count[from]) / interior;
    const double left_edge = mean3(start + 2) - mean3(start - 4);
    const double right_edge = mean3(start + width_ - 5) - mean3(start + width_ + 1);
    const double paired_side = 2.0 * std::min(clip_edge(left_edge), clip_edge(right_edge));
    double score = horizontal + kPairWeight * paired_side -
                   kSupportPenalty * std::max(0.0, support_required_ - support);

    const double center = start + width_ / 2.0;
    if (green_ && std::fabs(center - marker_.center_x) > width_ / 2.0 + kGreenMargin)
      score = kExcluded;
    if (options_.bar_range &&
        (center < options_.bar_range->low || center > options_.bar_range->high))
      score = kExcluded;
    const double pixel_score = score;
    if (options_.previous_bar) {
      const double distance = std::fabs(center - *options_.previous_bar);
      score -= std::min(kTrackingMaxPenalty,
                        kTrackingSlope * std::max(0.0, distance - kTrackingFreeColumns));
    }
    return {score, pixel_score, horizontal, left_edge, right_edge, support};
  }

 private:
  // Mean contrast of the columns c, c + 1, c + 2, reading the end columns beyond the crop.
  double mean3(int c) const {
    const int last = s_.cols - 1;
    double sum = 0.0;
    for (int k = c; k < c + 3; ++k)
      sum += scratch_.contrast[static_cast<std::size_t>(std::max(0, std::min(k, last)))];
    return sum / 3.0;
  }

  const cv::Mat& s_;
  int width_;
  const MarkerCandidate& marker_;
  bool green_;
  const PairedEdgeOptions& options_;
  double support_required_;
  Scratch scratch_;
};

}  // namespace

PairedEdgeResult paired_edge_search(const cv::Mat& crop, const MarkerCandidate& marker,
                                    std::string_view color, const PairedEdgeOptions& options) {
  CV_Assert(crop.type() == CV_8UC3 && crop.rows == kReelCropHeight &&
            crop.cols == kReelCropWidth);
  PairedEdgeResult result;
  const bool green = color == "green";
  PairedEdgeSignal prepared = paired_edge_signal(crop, marker, color);
  result.stripe_pixels = prepared.stripe_pixels;
  result.adaptive_stripe = prepared.adaptive_stripe;

  result.width = paired_edge_width(options.legacy_width);
  if (result.width < kMinWidth || result.width > crop.cols) return result;
  const TopRows tops = paired_edge_tops(marker.center_y);

  PairScorer scorer(prepared.signal, result.width, marker, green, options);
  const int starts = crop.cols - result.width + 1;
  for (int t = tops.begin; t < tops.end; ++t) {
    for (int h : kHeights) {
      if (t + h + 3 > crop.rows) continue;
      scorer.prepare(t, h);
      int pos = 0;
      Candidate winner = scorer.candidate(0);
      for (int s = 1; s < starts; ++s) {
        const Candidate c = scorer.candidate(s);
        if (c.score > winner.score) {
          winner = c;
          pos = s;
        }
      }
      if (!result.best || winner.score > result.best_tracking_score) {
        result.best_tracking_score = winner.score;
        result.best = PairedEdgeRect{winner.pixel_score, pos + result.width / 2.0, pos, t, h,
                                     winner.horizontal, winner.left_edge, winner.right_edge,
                                     winner.support};
      }
    }
  }
  return result;
}

}  // namespace vision
