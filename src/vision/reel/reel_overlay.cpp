#include "vision/reel/reel_overlay.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>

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
            static_cast<std::size_t>(position)) *
               3 +
           static_cast<std::size_t>(channel);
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
        t.outer[t.at(r, k, ch)] = (static_cast<float>(p[j - 3][ch]) + static_cast<float>(p[j - 2][ch])) / 2.0f;
        t.inner[t.at(r, k, ch)] = (static_cast<float>(p[j + 1][ch]) + static_cast<float>(p[j + 2][ch])) / 2.0f;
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
// Each sample's ratio is (step^2 - (step - predicted)^2) / (2 sigma^2), clipped to +-CLIP, in float;
// a column's ratio is the mean over its rows and channels.
void edge_ratios(const EdgeTerms& t, double amplitude, std::vector<float>& left, std::vector<float>& right,
                 std::vector<float>& sum_left, std::vector<float>& sum_right) {
  left.assign(static_cast<std::size_t>(t.cols), static_cast<float>(-CLIP));
  right.assign(static_cast<std::size_t>(t.cols), static_cast<float>(-CLIP));
  const int n = t.positions();
  const std::size_t m = static_cast<std::size_t>(n) * 3;
  sum_left.assign(m, 0.0f);
  sum_right.assign(m, 0.0f);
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
  for (int r = 0; r < t.rows; ++r) {
    const float* outer = &t.outer[t.at(r, 0, 0)];
    const float* inner = &t.inner[t.at(r, 0, 0)];
    std::size_t i = 0;
#if CV_SIMD128
    const cv::v_float32x4 va = cv::v_setall_f32(a), vn = cv::v_setall_f32(neutral), vs = cv::v_setall_f32(two_sigma2),
                          vhi = cv::v_setall_f32(clip), vlo = cv::v_setall_f32(-clip);
    const auto vratio = [&](const cv::v_float32x4& track, const cv::v_float32x4& rect) {
      const cv::v_float32x4 step = rect - track;
      const cv::v_float32x4 miss = step - va * (vn - track);
      return cv::v_max(vlo, cv::v_min((step * step - miss * miss) / vs, vhi));
    };
    for (; i + 4 <= m; i += 4) {
      const cv::v_float32x4 o = cv::v_load(outer + i), in = cv::v_load(inner + i);
      cv::v_store(&sum_left[i], cv::v_load(&sum_left[i]) + vratio(o, in));
      cv::v_store(&sum_right[i], cv::v_load(&sum_right[i]) + vratio(in, o));
    }
#endif
    for (; i < m; ++i) {
      sum_left[i] += ratio(outer[i], inner[i]);   // track outside on the left, rectangle inside
      sum_right[i] += ratio(inner[i], outer[i]);  // rectangle on the left, track on the right
    }
  }
  const float samples = static_cast<float>(t.rows * 3);
  for (int k = 0; k < n; ++k) {
    const std::size_t i = static_cast<std::size_t>(k) * 3;
    left[static_cast<std::size_t>(t.first + k)] = (sum_left[i] + sum_left[i + 1] + sum_left[i + 2]) / samples;
    right[static_cast<std::size_t>(t.first + k)] = (sum_right[i] + sum_right[i + 1] + sum_right[i + 2]) / samples;
  }
}

// How each candidate may be scored, for one call: `bias` is 0 where both edges count and minus
// infinity elsewhere (added to 2 x the weaker edge ratio); `singles` lists, in cell order, the
// candidates of the single-edge width that are scored by their one visible edge.
enum : unsigned char { kLeftHidden = 1, kRightHidden = 2 };

struct Buffers {
  std::vector<float> bias;
  std::vector<std::pair<std::size_t, unsigned char>> singles;
  std::vector<unsigned char> permitted;
  std::vector<float> scores;
  std::vector<float> left_ratio, right_ratio, sum_left, sum_right;
};

void plan_candidates(const CandidateGrid& grid, const std::vector<unsigned char>& edges, int single_edge_width,
                     const AllowedRule& allowed, Buffers& out) {
  const std::size_t cells = grid.inside.size();
  const float excluded = -std::numeric_limits<float>::infinity();
  out.bias.assign(cells, excluded);
  out.singles.clear();
  if (allowed) {
    out.permitted.assign(cells, 1);
    allowed(grid.centers, grid.span_grid, out.permitted);
  }
  const unsigned char* edge = edges.data();
  for (int i = 0; i < grid.rows; ++i) {
    const int width = grid.spans[static_cast<std::size_t>(i)];
    const bool single = width == single_edge_width;
    const std::size_t row_start = static_cast<std::size_t>(i) * static_cast<std::size_t>(grid.cols);
    float* bias = &out.bias[row_start];
    const unsigned char* permitted = allowed ? &out.permitted[row_start] : nullptr;
    // Inside candidates: j0..j1, right edge j + width.
    for (int j = std::max(0, -width); j + width < grid.cols; ++j) {
      if (permitted && !permitted[j]) continue;
      const unsigned char a = edge[j];
      const unsigned char c = edge[j + width];
      if (a == kVisible && c == kVisible) bias[j] = 0.0f;
      else if (single && a == kHidden && c == kVisible)
        out.singles.emplace_back(row_start + static_cast<std::size_t>(j), kLeftHidden);
      else if (single && a == kVisible && c == kHidden)
        out.singles.emplace_back(row_start + static_cast<std::size_t>(j), kRightHidden);
    }
  }
}

// The first position of the greatest of scores[j0..j1].
int first_greatest(const float* scores, int j0, int j1) {
  int j = j0;
  float best = scores[j0];
#if CV_SIMD128
  if (j1 - j0 + 1 >= 8) {
    cv::v_float32x4 top = cv::v_load(scores + j0);
    for (j = j0 + 4; j + 4 <= j1 + 1; j += 4) top = cv::v_max(top, cv::v_load(scores + j));
    best = cv::v_reduce_max(top);
  }
#endif
  for (; j <= j1; ++j) best = std::max(best, scores[j]);
  return static_cast<int>(std::find(scores + j0, scores + j1 + 1, best) - scores);
}

// scores[j] = 2 x min(left[j], right[j + width]) + bias[j] for j in [j0, j1].
void both_edge_scores(const float* left, const float* right, const float* bias, int width, int j0, int j1,
                      float* scores) {
  int j = j0;
#if CV_SIMD128
  const cv::v_float32x4 two = cv::v_setall_f32(kBothEdges);
  for (; j + 4 <= j1 + 1; j += 4) {
    const cv::v_float32x4 weaker = cv::v_min(cv::v_load(left + j), cv::v_load(right + j + width));
    cv::v_store(scores + j, two * weaker + cv::v_load(bias + j));
  }
#endif
  for (; j <= j1; ++j) scores[j] = kBothEdges * std::min(left[j], right[j + width]) + bias[j];
}

}  // namespace

std::optional<OverlayRectangle> best_rectangle(const cv::Mat& color, int track_top, int track_height,
                                               std::span<const int> widths, std::span<const int> blocked,
                                               const AllowedRule& allowed, std::span<const double> amplitudes,
                                               int single_edge_width) {
  CV_Assert(color.type() == CV_8UC3);
  // Rows [track_top + 2, track_top + track_height - 2), clipped to the crop.
  const auto clip_row = [&](long long row) { return std::max<long long>(0, std::min<long long>(row, color.rows)); };
  const long long row_begin = clip_row(static_cast<long long>(track_top) + kTrackInset);
  const long long row_end = clip_row(static_cast<long long>(track_top) + track_height - kTrackInset);
  if (row_end <= row_begin) return std::nullopt;
  const EdgeTerms terms = edge_terms(color, static_cast<int>(row_begin), static_cast<int>(row_end));
  if (widths.empty()) return std::nullopt;

  const CandidateGrid& grid = candidate_grid(widths, color.cols);
  thread_local Buffers buffers;
  plan_candidates(grid, edge_classes(terms, blocked), single_edge_width, allowed, buffers);
  buffers.scores.resize(static_cast<std::size_t>(grid.cols));
  float* scores = buffers.scores.data();

  std::vector<double> preference(widths.size());
  for (std::size_t i = 0; i < widths.size(); ++i)
    preference[i] = kWidthPenalty * std::fabs(static_cast<double>(widths[i]) - single_edge_width);

  std::optional<OverlayRectangle> kept;
  std::vector<float>& left_ratio = buffers.left_ratio;
  std::vector<float>& right_ratio = buffers.right_ratio;
  for (double amplitude : amplitudes) {
    edge_ratios(terms, amplitude, left_ratio, right_ratio, buffers.sum_left, buffers.sum_right);
    // The first greatest penalised score in row-major order. Within a row the penalty is the
    // same for every candidate, so the row's first greatest score decides; between rows only a
    // strictly greater penalised score replaces the earlier row's.
    double best_total = -std::numeric_limits<double>::infinity();
    float best_score = 0.0f;
    std::size_t best_cell = 0;
    bool found = false;
    auto single = buffers.singles.cbegin();
    for (int i = 0; i < grid.rows; ++i) {
      const int width = grid.spans[static_cast<std::size_t>(i)];
      const std::size_t row_start = static_cast<std::size_t>(i) * static_cast<std::size_t>(grid.cols);
      const int j0 = std::max(0, -width);
      const int j1 = grid.cols - 1 - width;  // candidates j0..j1 lie inside the crop
      if (j1 < j0) continue;
      both_edge_scores(left_ratio.data(), right_ratio.data(), &buffers.bias[row_start], width, j0, j1, scores);
      for (; single != buffers.singles.cend() && single->first < row_start + grid.cols; ++single) {
        const int j = static_cast<int>(single->first - row_start);
        scores[j] = single->second == kLeftHidden ? kOneEdge * right_ratio[static_cast<std::size_t>(j + width)]
                                                  : kOneEdge * left_ratio[static_cast<std::size_t>(j)];
      }
      const int top = first_greatest(scores, j0, j1);
      const float row_best = scores[top];
      if (!(row_best > -std::numeric_limits<float>::infinity())) continue;
      const double total = static_cast<double>(row_best) - preference[static_cast<std::size_t>(i)];
      if (found && !(total > best_total)) continue;
      found = true;
      best_total = total;
      best_score = row_best;
      best_cell = row_start + static_cast<std::size_t>(top);
    }
    if (!found) continue;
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
