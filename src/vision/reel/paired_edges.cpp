#include "vision/reel/paired_edges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>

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

// Everything one (top, height) pair gives for one start column.
struct Candidate {
  double score;
  double pixel_score;
  double horizontal;
  double left_edge;
  double right_edge;
  double support;
};

// Float lanes over a row of columns: out[c] = op(...) for c < n, vectorised where OpenCV's universal
// intrinsics are available.
template <typename Vector, typename Scalar>
void for_columns(std::size_t n, Vector vector_op, Scalar scalar_op) {
  std::size_t c = 0;
#if CV_SIMD128
  for (; c + 4 <= n; c += 4) vector_op(c);
#endif
  for (; c < n; ++c) scalar_op(c);
}

// Working vectors of the search, kept per thread between calls so that a frame allocates nothing.
struct ScorerBuffers {
  std::vector<float> row3;      // means of three consecutive rows, row-major
  std::vector<float> kept;      // rank-major: the smallest vertical contrasts of every column
  std::vector<float> vertical;  // one interior row's vertical contrast
  std::vector<double> contrast;
  std::vector<double> mean3;             // means of three consecutive contrast columns, padded
  std::vector<std::int64_t> border_sum;  // prefix sums of the clipped border contrast, fixed point
  std::vector<int> support_count;        // prefix counts of columns with contrast > 2.0
};

class PairScorer {
 public:
  PairScorer(const cv::Mat& signal, int width, const MarkerCandidate& marker, bool green,
             const PairedEdgeOptions& options, ScorerBuffers& buffers)
      : s_(signal),
        cols_(signal.cols),
        width_(width),
        marker_(marker),
        green_(green),
        options_(options),
        support_required_(options.quantile > 0.25 ? 0.5 : 0.75),
        b_(buffers) {
    // Means of every three consecutive rows, per column: the bands above and below a rectangle
    // and its first and last interior rows all read from here.
    const std::size_t n = static_cast<std::size_t>(cols_);
    b_.row3.resize(static_cast<std::size_t>(s_.rows - 2) * n);
    for (int r = 0; r + 2 < s_.rows; ++r) {
      const float* x = s_.ptr<float>(r);
      const float* y = s_.ptr<float>(r + 1);
      const float* z = s_.ptr<float>(r + 2);
      float* out = &b_.row3[static_cast<std::size_t>(r) * n];
      for_columns(
          n,
          [&](std::size_t c) {
            cv::v_store(out + c, (cv::v_load(x + c) + cv::v_load(y + c) + cv::v_load(z + c)) / cv::v_setall_f32(3.0f));
          },
          [&](std::size_t c) { out[c] = (x[c] + y[c] + z[c]) / 3.0f; });
    }
    b_.contrast.resize(n);
    b_.vertical.resize(n);
    b_.mean3.resize(n + 2 * kPad);
    b_.border_sum.resize(n + 1);
    b_.support_count.resize(n + 1);
  }

  // Fills the column vectors of the pair (t, h); afterwards `candidate(start)` scores a start.
  void prepare(int t, int h) {
    const int rows = h - 4;
    const int order = static_cast<int>(
        core::clamp_low_wins(std::trunc(options_.quantile * (h - 5)), 0.0, static_cast<double>(rows - 1)));
    const float* above = band(t - 3);
    const float* below = band(t + h);
    const float* upper = band(t + 1);
    const float* lower = band(t + h - 4);
    const std::size_t n = static_cast<std::size_t>(cols_);

    // Per column, the order + 1 smallest vertical contrasts seen so far, ascending (kept[i] holds
    // rank i of every column); each interior row is inserted into all columns at once:
    // rank i becomes min(rank i, max(rank i - 1, v)).
    b_.kept.assign(static_cast<std::size_t>(order + 1) * n, std::numeric_limits<float>::infinity());
    float* vertical = b_.vertical.data();
    for (int k = 0; k < rows; ++k) {
      const float f = static_cast<float>((k + 2 + 1.5) / (h + 2.0));  // row t + 2 + k
      const float g = 1.0f - f;
      const float* row = s_.ptr<float>(t + 2 + k);
      for_columns(
          n,
          [&](std::size_t c) {
            const cv::v_float32x4 background =
                cv::v_load(above + c) * cv::v_setall_f32(g) + cv::v_load(below + c) * cv::v_setall_f32(f);
            cv::v_store(vertical + c, cv::v_load(row + c) - background);
          },
          [&](std::size_t c) { vertical[c] = row[c] - (above[c] * g + below[c] * f); });
      for (int i = order; i >= 0; --i) {
        float* rank = &b_.kept[static_cast<std::size_t>(i) * n];
        const float* floor = i > 0 ? &b_.kept[static_cast<std::size_t>(i - 1) * n] : vertical;
        for_columns(
            n,
            [&](std::size_t c) {
              const cv::v_float32x4 v = cv::v_load(vertical + c);
              cv::v_store(rank + c, cv::v_min(cv::v_load(rank + c), cv::v_max(cv::v_load(floor + c), v)));
            },
            [&](std::size_t c) { rank[c] = std::min(rank[c], std::max(floor[c], vertical[c])); });
      }
    }
    const float* contrast = &b_.kept[static_cast<std::size_t>(order) * n];

    b_.border_sum[0] = 0;
    b_.support_count[0] = 0;
    for (std::size_t c = 0; c < n; ++c) {
      b_.contrast[c] = contrast[c];
      const double border = clip_edge(std::min(upper[c] - above[c], lower[c] - below[c]));
      b_.border_sum[c + 1] = b_.border_sum[c] + static_cast<std::int64_t>(std::nearbyint(border * kFixedScale));
      b_.support_count[c + 1] = b_.support_count[c] + (contrast[c] > kSupportContrast);
    }
    // Means of three consecutive contrast columns, the crop's end columns repeated beyond it.
    for (int c = -kPad; c < cols_ + kPad; ++c) {
      double sum = 0.0;
      for (int k = c; k < c + 3; ++k) sum += b_.contrast[static_cast<std::size_t>(std::max(0, std::min(k, cols_ - 1)))];
      b_.mean3[static_cast<std::size_t>(c + kPad)] = sum / 3.0;
    }
  }

  Candidate candidate(int start) const {
    const int interior = width_ - 6;  // columns start + 3 .. start + width - 4
    const auto from = static_cast<std::size_t>(start + 3);
    const auto to = from + static_cast<std::size_t>(interior);
    const double horizontal = static_cast<double>(b_.border_sum[to] - b_.border_sum[from]) / kFixedScale / interior;
    const double support = static_cast<double>(b_.support_count[to] - b_.support_count[from]) / interior;
    const double left_edge = mean3(start + 2) - mean3(start - 4);
    const double right_edge = mean3(start + width_ - 5) - mean3(start + width_ + 1);
    const double paired_side = 2.0 * std::min(clip_edge(left_edge), clip_edge(right_edge));
    double score =
        horizontal + kPairWeight * paired_side - kSupportPenalty * std::max(0.0, support_required_ - support);

    const double center = start + width_ / 2.0;
    if (green_ && std::fabs(center - marker_.center_x) > width_ / 2.0 + kGreenMargin) score = kExcluded;
    if (options_.bar_range && (center < options_.bar_range->low || center > options_.bar_range->high))
      score = kExcluded;
    const double pixel_score = score;
    if (options_.previous_bar) {
      const double distance = std::fabs(center - *options_.previous_bar);
      score -= std::min(kTrackingMaxPenalty, kTrackingSlope * std::max(0.0, distance - kTrackingFreeColumns));
    }
    return {score, pixel_score, horizontal, left_edge, right_edge, support};
  }

 private:
  static constexpr int kPad = 8;

  const float* band(int first_row) const {
    return &b_.row3[static_cast<std::size_t>(first_row) * static_cast<std::size_t>(cols_)];
  }
  double mean3(int c) const { return b_.mean3[static_cast<std::size_t>(c + kPad)]; }

  const cv::Mat& s_;
  int cols_;
  int width_;
  const MarkerCandidate& marker_;
  bool green_;
  const PairedEdgeOptions& options_;
  double support_required_;
  ScorerBuffers& b_;
};

}  // namespace

PairedEdgeResult paired_edge_search(const cv::Mat& crop, const MarkerCandidate& marker, std::string_view color,
                                    const PairedEdgeOptions& options) {
  CV_Assert(crop.type() == CV_8UC3 && crop.rows == kReelCropHeight && crop.cols == kReelCropWidth);
  PairedEdgeResult result;
  const bool green = color == "green";
  PairedEdgeSignal prepared = paired_edge_signal(crop, marker, color);
  result.stripe_pixels = prepared.stripe_pixels;
  result.adaptive_stripe = prepared.adaptive_stripe;

  result.width = paired_edge_width(options.legacy_width);
  if (result.width < kMinWidth || result.width > crop.cols) return result;
  const TopRows tops = paired_edge_tops(marker.center_y);

  thread_local ScorerBuffers buffers;
  PairScorer scorer(prepared.signal, result.width, marker, green, options, buffers);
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
        result.best =
            PairedEdgeRect{winner.pixel_score, pos + result.width / 2.0, pos,           t, h, winner.horizontal,
                           winner.left_edge,   winner.right_edge,        winner.support};
      }
    }
  }
  return result;
}

}  // namespace vision
