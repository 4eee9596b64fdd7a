// The process-wide cache of candidate grids of the translucent bar search.
#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "vision/reel/reel_overlay.h"

namespace vision {
namespace {

std::atomic<std::size_t> g_builds{0};

struct GridKey {
  std::vector<int> widths;
  int cols;
};

struct GridKeyView {
  std::span<const int> widths;
  int cols;
};

// Orders keys by crop width, then by their width sequences; compares stored keys with views so a
// lookup needs no copy of the widths.
struct GridKeyLess {
  using is_transparent = void;
  static bool less(std::span<const int> a, int a_cols, std::span<const int> b, int b_cols) {
    if (a_cols != b_cols) return a_cols < b_cols;
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
  }
  bool operator()(const GridKey& a, const GridKey& b) const { return less(a.widths, a.cols, b.widths, b.cols); }
  bool operator()(const GridKey& a, const GridKeyView& b) const { return less(a.widths, a.cols, b.widths, b.cols); }
  bool operator()(const GridKeyView& a, const GridKey& b) const { return less(a.widths, a.cols, b.widths, b.cols); }
};

std::unique_ptr<const CandidateGrid> build_grid(std::span<const int> widths, int cols) {
  auto grid = std::make_unique<CandidateGrid>();
  grid->rows = static_cast<int>(widths.size());
  grid->cols = cols;
  grid->spans.assign(widths.begin(), widths.end());
  const std::size_t cells = widths.size() * static_cast<std::size_t>(std::max(cols, 0));
  grid->right.resize(cells);
  grid->inside.resize(cells);
  grid->centers.resize(cells);
  grid->span_grid.resize(cells);
  std::size_t k = 0;
  for (int width : widths) {
    for (int j = 0; j < cols; ++j, ++k) {
      const int right = std::min(j + width, cols - 1);
      grid->right[k] = right;
      grid->inside[k] = (j + width < cols) && right >= 0;
      grid->centers[k] = static_cast<double>(j + right) / 2.0;
      grid->span_grid[k] = width;
    }
  }
  ++g_builds;
  return grid;
}

}  // namespace

const CandidateGrid& candidate_grid(std::span<const int> widths, int cols) {
  static std::mutex mutex;
  static std::map<GridKey, std::unique_ptr<const CandidateGrid>, GridKeyLess> grids;
  std::lock_guard lock(mutex);
  auto found = grids.find(GridKeyView{widths, cols});
  if (found == grids.end()) {
    found = grids.emplace(GridKey{{widths.begin(), widths.end()}, cols}, build_grid(widths, cols)).first;
  }
  return *found->second;
}

std::size_t candidate_grid_builds() { return g_builds.load(); }

}  // namespace vision
