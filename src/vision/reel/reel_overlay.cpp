#include "vision/reel/reel_overlay.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <opencv2/core.hpp>

namespace vision {
namespace {

using namespace reel_overlay;

constexpr int kEdgeMargin = 3;           // edge positions keep this many columns from each side
constexpr int kTrackInset = 2;           // rows dropped at the top and bottom of the track
constexpr double kWidthPenalty = 0.003;  // per pixel away from the single-edge width
constexpr float kBothEdges = 2.0f;
constexpr float kOneEdge = 1.6f;

// Mean colour of the two columns left of each edge position (outer) and of the two columns right
// of it (inner), per row and channel; columns j - 1 and j are not sampled.
struct EdgeTerms {
  int cols = 0;
  int first = kEdgeMargin;  // edge positions first .. last
  int last = -1;
  int rows = 0;
  std::vector<float> outer;  // [row][position][channel]
  std::vector<float> inner;

  int positions() const { return std::max(0, last - first + 1); }
  std::size_t at(int row, int position, int channel) const {
    return (static_cast<std::size_t>(row) * static_cast<std::size_t>(positions()) +
            static_cast<std::size_t>(position)) * 3 + static_cast<std::size_t>(channel);
  }
};

EdgeTerms edge_terms(const cv::Mat& color, int row_begin, int row_end) {
  EdgeTerms t;
  t.cols = color.cols;
  t.last = color.cols - 1 - kEdgeMargin;
  t.rows = row_end - row_begin;
  const int n = t.positions();
  t.outer.resize(static_cast<std::size_t>(t.rows) * static_cast<std::size_t>(n) * 3);
  t.inner.resize(t.outer.size());
  for (int r = 0; r < t.rows; ++r) {
    const auto* p = color.ptr<cv::Vec3b>(row_begin + r);
    for (int k = 0; k < n; ++k) {
      const int j = t.first + k;
      for (int ch = 0; ch < 3; ++ch) {
        t.outer[t.at(r, k, ch)] =
            (static_cast<float>(p[j - 3][ch]) + static_cast<float>(p[j - 2][ch])) / 2.0f;
        t.inner[t.at(r, k, ch)] =
            (static_cast<float>(p[j + 1][ch]) + static_cast<float>(p[j + 2][ch])) / 2.0f;
      }
    }
  }
  return t;
}

// Edge-position classes of every column: visible (1), hidden by a blocked column (2), or not an
// edge position (0).
enum : unsigned char { kNoEdge = 0, kVisible = 1, kHidden = 2 };

std::vector<unsigned char> edge_classes(const EdgeTerms& t, std::span<const int> blocked) {
  std::vector<unsigned char> hide(static_cast<std::size_t>(t.cols), 0);
  for (int k : blocked) {
    // Neighbourhood k - 2 .. k + 3, clipped to the crop (never wrapped).
    const long long begin = std::max<long long>(0, static_cast<long long>(k) - 2);
    const long long end = std::min<long long>(t.cols, static_cast<long long>(k) + 4);
    for (long long c = begin; c < end; ++c) hide[static_cast<std::size_t>(c)] = 1;
  }
  std::vector<unsigned char> classes(static_cast<std::size_t>(t.cols), kNoEdge);
  for (int j = t.first; j <= t.last; ++j)
    classes[static_cast<std::size_t>(j)] = hide[static_cast<std::size_t>(j)] ? kHidden : kVisible;
  return classes;
}

// Left-edge and right-edge ratios of every column at one opacity; -CLIP where no edge can lie.
void edge_ratios(const EdgeTerms& t, double amplitude, std::vector<float>& left,
                 std::vector<float>& right) {
  left.assign(static_cast<std::size_t>(t.cols), static_cast<float>(-CLIP));
  right.assign(static_cast<std::size_t>(t.cols), static_cast<float>(-CLIP));
  const float a = static_cast<float>(amplitude);
  const float neutral = static_cast<float>(NEUTRAL);
  const float two_sigma2 = static_cast<float>(2.0 * SIGMA * SIGMA);
  const float clip = static_cast<float>(CLIP);
  const auto ratio = [&](float track, float rect) {
    const float step = rect - track;
    const float predicted = a * (neutral - track);
    const float miss = step - predicted;
    return std::max(-clip, std::min((step * step - miss * miss) / two_sigma2, clip));
  };
  const double samples = static_cast<double>(t.rows) * 3.0;
  for (int k = 0; k < t.positions(); ++k) {
    double sum_left = 0.0;
    double sum_right = 0.0;
    for (int r = 0; r < t.rows; ++r) {
      for (int ch = 0; ch < 3; ++ch) {
        const float outer = t.outer[t.at(r, k, ch)];
        const float inner = t.inner[t.at(r, k, ch)];
        sum_left += ratio(outer, inner);   // track outside on the left, rectangle inside
        sum_right += ratio(inner, outer);  // rectangle on the left, track on the right
      }
    }
    left[static_cast<std::size_t>(t.first + k)] = static_cast<float>(sum_left / samples);
    right[static_cast<std::size_t>(t.first + k)] = static_cast<float>(sum_right / samples);
  }
}

// Candidate classes: which edges count (0 when the candidate cannot be chosen).
enum : unsigned char { kExcluded = 0, kBoth = 1, kLeftHidden = 2, kRightHidden = 3 };

std::vector<unsigned char> candidate_classes(const CandidateGrid& grid,
                                             const std::vector<unsigned char>& edges,
                                             int single_edge_width, const AllowedRule& allowed) {
  const std::size_t cells = grid.inside.size();
  std::vector<unsigned char> classes(cells, kExcluded);
  std::size_t k = 0;
  for (int i = 0; i < grid.rows; ++i) {
    const bool single = grid.spans[static_cast<std::size_t>(i)] == single_edge_width;
    for (int j = 0; j < grid.cols; ++j, ++k) {
      if (!grid.inside[k]) continue;
      const unsigned char a = edges[static_cast<std::size_t>(j)];
      const unsigned char c = edges[static_cast<std::size_t>(grid.right[k])];
      if (a == kVisible && c == kVisible) classes[k] = kBoth;
      else if (single && a == kHidden && c == kVisible) classes[k] = kLeftHidden;
      else if (single && a == kVisible && c == kHidden) classes[k] = kRightHidden;
    }
  }
  if (allowed) {
    std::vector<unsigned char> permitted(cells, 1);
    allowed(grid.centers, grid.span_grid, permitted);
    for (std::size_t m = 0; m < cells; ++m)
      if (!permitted[m]) classes[m] = kExcluded;
  }
  return classes;
}

}  // namespace

std::optional<OverlayRectangle> best_rectangle(const cv::Mat& color, int track_top,
                                               int track_height, std::span<const int> widths,
                                               std::span<const int> blocked,
                                               const AllowedRule& allowed,
                                               std::span<const double> amplitudes,
                                               int single_edge_width) {
  CV_Assert(color.type() == CV_8UC3);
  // Rows [track_top + 2, track_top + track_height - 2), clipped to the crop.
  const auto clip_row = [&](long long row) {
    return std::max<long long>(0, std::min<long long>(row, color.rows));
  };
  const long long row_begin = clip_row(static_cast<long long>(track_top) + kTrackInset);
  const long long row_end =
      clip_row(static_cast<long long>(track_top) + track_height - kTrackInset);
  if (row_end <= row_begin) return std::nullopt;
  const EdgeTerms terms = edge_terms(color, static_cast<int>(row_begin), static_cast<int>(row_end));
  if (widths.empty()) return std::nullopt;

  const CandidateGrid& grid = candidate_grid(widths, color.cols);
  const std::vector<unsigned char> classes =
      candidate_classes(grid, edge_classes(terms, blocked), single_edge_width, allowed);

  std::vector<double> preference(widths.size());
  for (std::size_t i = 0; i < widths.size(); ++i)
    preference[i] = kWidthPenalty * std::fabs(static_cast<double>(widths[i]) - single_edge_width);

  std::optional<OverlayRectangle> kept;
  std::vector<float> left_ratio, right_ratio;
  for (double amplitude : amplitudes) {
    edge_ratios(terms, amplitude, left_ratio, right_ratio);
    // First greatest penalised score in row-major order.
    double best_total = -std::numeric_limits<double>::infinity();
    float best_score = 0.0f;
    std::size_t best_cell = 0;
    bool found = false;
    std::size_t k = 0;
    for (int i = 0; i < grid.rows; ++i) {
      for (int j = 0; j < grid.cols; ++j, ++k) {
        const unsigned char cls = classes[k];
        if (cls == kExcluded) continue;
        const float la = left_ratio[static_cast<std::size_t>(j)];
        const float rc = right_ratio[static_cast<std::size_t>(grid.right[k])];
        float score;
        if (cls == kBoth) score = kBothEdges * std::min(la, rc);
        else if (cls == kLeftHidden) score = kOneEdge * rc;
        else score = kOneEdge * la;
        const double total = static_cast<double>(score) - preference[static_cast<std::size_t>(i)];
        if (std::isnan(total)) continue;
        if (!found || total > best_total) {
          found = true;
          best_total = total;
          best_score = score;
          best_cell = k;
        }
      }
    }
    if (!found || !std::isfinite(best_score)) continue;
    const double value = best_score;
    if (kept && !(value > kept->score)) continue;
    const int left = static_cast<int>(best_cell % static_cast<std::size_t>(grid.cols));
    const int right = grid.right[best_cell];
    kept = OverlayRectangle{value,
                            left,
                            right,
                            grid.centers[best_cell],
                            right - left,
                            amplitude,
                            left_ratio[static_cast<std::size_t>(left)],
                            right_ratio[static_cast<std::size_t>(right)]};
  }
  return kept;
}

}  // namespace vision
