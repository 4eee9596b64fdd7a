#pragma once
// Translucent bar likelihood search: the reeling bar modelled as an overlay that moves every colour
// channel of the track beneath it toward a neutral grey by its opacity. Per column, a clipped
// Gaussian log-likelihood ratio says how much better the pixels on either side fit an edge of such
// an overlay than no edge; every candidate rectangle (a width and a left edge column) is scored from
// the ratios of its two edges, over several opacities.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace cv {
class Mat;
}

namespace vision {
namespace reel_overlay {

inline constexpr double NEUTRAL = 157.0;  // grey level the overlay pulls each channel toward
inline constexpr double SIGMA = 6.0;      // noise of one channel difference, grey levels
inline constexpr double CLIP = 4.0;       // bound of one sample's ratio
// Default candidate bar widths: 40 to 120 inclusive, ascending.
inline constexpr std::array<int, 81> WIDTHS = [] {
  std::array<int, 81> widths{};
  for (int i = 0; i < 81; ++i) widths[static_cast<std::size_t>(i)] = 40 + i;
  return widths;
}();
// Default candidate opacities, tried in this order.
inline constexpr std::array<double, 5> AMPLITUDES{0.12, 0.18, 0.25, 0.33, 0.42};
inline constexpr int SINGLE_EDGE_WIDTH = 62;

}  // namespace reel_overlay

// All candidates of one width set on a crop `cols` wide, row-major: row i holds the candidates of
// `spans[i]`, column j the one whose left edge is column j. Built once per (widths, cols) and never
// changed afterwards.
struct CandidateGrid {
  int rows = 0;
  int cols = 0;
  std::vector<int> spans;             // the widths, in the order given
  std::vector<int> right;             // right edge column: min(j + width, cols - 1)
  std::vector<unsigned char> inside;  // j + width < cols (and the right edge not left of 0)
  std::vector<double> centers;        // (left + right) / 2
  std::vector<int> span_grid;         // the width of each candidate
};

// The grid of (widths, cols) from the process-wide cache, built on first use. Thread-safe.
const CandidateGrid& candidate_grid(std::span<const int> widths, int cols);
// How many grids the cache has built so far in this process.
std::size_t candidate_grid_builds();

// The rule that permits rectangle centres: it gets the candidates' centres and widths (row-major,
// as in CandidateGrid) and a grid of the same shape that arrives all true; it clears the entries
// of the candidates that may not be chosen. Called once per search, before the opacities; it must
// not start another search itself (the search keeps per-thread working buffers).
using AllowedRule = std::function<void(std::span<const double> centers, std::span<const int> widths,
                                       std::span<unsigned char> permitted)>;

// The best rectangle of one search.
struct OverlayRectangle {
  double score = 0.0;       // 2 x the weaker edge ratio, or 1.6 x the visible one
  int left = 0;             // left edge column
  int right = 0;            // right edge column
  double center = 0.0;      // (left + right) / 2
  int width = 0;            // right - left
  double amplitude = 0.0;   // opacity at which it was found
  double left_gain = 0.0;   // left-edge ratio at `left` for that opacity
  double right_gain = 0.0;  // right-edge ratio at `right`
};

// Searches rows [track_top + 2, track_top + track_height - 2) of the 8-bit BGR `color`.
// Edge positions are the columns 3 .. cols - 4; a blocked column k hides the positions k - 2 .. k + 3.
// A rectangle with both edges visible scores 2 x its weaker edge ratio; one whose left (or right)
// edge is hidden may be scored only at `single_edge_width`, as 1.6 x its visible edge's ratio.
// Within one opacity the choice subtracts 0.003 per pixel of width away from `single_edge_width`
// (first in row-major order on ties); between opacities the raw scores compete and the earlier
// opacity wins ties. Nothing when `widths` is empty, no row is sampled, or no candidate is left.
std::optional<OverlayRectangle> best_rectangle(const cv::Mat& color, int track_top, int track_height,
                                               std::span<const int> widths = reel_overlay::WIDTHS,
                                               std::span<const int> blocked = {}, const AllowedRule& allowed = {},
                                               std::span<const double> amplitudes = reel_overlay::AMPLITUDES,
                                               int single_edge_width = reel_overlay::SINGLE_EDGE_WIDTH);

}  // namespace vision
