#include "vision/reel/overlay_reel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "core/json.h"
#include "core/pynum.h"
#include "vision/reel/reel_reading.h"

namespace vision {
namespace {

constexpr double kHintFactor = 1.25;  // the hinted search needs OVERLAY_ACCEPT x this
constexpr int kWidthSlack = 2;        // expected width +- this
constexpr int kTopAboveMarker = 10;   // top guess: marker centre row minus this
constexpr int kHintRowSlack = 1;      // a hint further from the guess is ignored
constexpr int kFirstTop = 3;          // a top row is tried when >= this ...
constexpr int kLastBottom = 57;       // ... and its bar ends at or above this row
constexpr double kGreenMargin = 3.0;
constexpr double kRedMargin = 8.0;
constexpr double kPreviousLimit = 80.0;

// Candidate widths: the expected width +-2 cut to the default set, or the default set.
std::vector<int> candidate_widths(const std::optional<double>& bar_width, int& single_width) {
  const auto& all = reel_overlay::WIDTHS;
  single_width = reel_overlay::SINGLE_EDGE_WIDTH;
  if (!bar_width) return std::vector<int>(all.begin(), all.end());
  if (!std::isfinite(*bar_width) || std::fabs(*bar_width) > 1.0e6) return {};
  const int r = static_cast<int>(core::round_half_even(*bar_width));
  single_width = r;
  std::vector<int> widths;
  for (int w = std::max(all.front(), r - kWidthSlack); w < std::min(all.back() + 1, r + 3); ++w) widths.push_back(w);
  return widths;
}

struct Found {
  OverlayRectangle rect;
  int top = 0;
};

// The rule evaluated on its first call and replayed on later ones: the top rows of one pass share
// one candidate grid, so their permitted grids are equal.
AllowedRule evaluated_once(AllowedRule rule) {
  auto verdict = std::make_shared<std::vector<unsigned char>>();
  return [rule = std::move(rule), verdict](std::span<const double> centers, std::span<const int> widths,
                                           std::span<unsigned char> permitted) {
    if (verdict->size() != permitted.size()) {
      verdict->assign(permitted.size(), 1);
      rule(centers, widths, *verdict);
    }
    std::copy(verdict->begin(), verdict->end(), permitted.begin());
  };
}

}  // namespace

AllowedRule overlay_centre_rule(const OverlayContext& context, double fish, bool consistent) {
  const std::optional<BarRange> range = context.bar_range;
  const std::optional<double> previous = consistent ? context.previous_bar : std::nullopt;
  const bool green = consistent && context.marker_color == "green";
  const bool red = consistent && context.marker_color == "red";
  return [=](std::span<const double> centers, std::span<const int> widths, std::span<unsigned char> permitted) {
    for (std::size_t k = 0; k < centers.size(); ++k) {
      const double centre = centers[k];
      const double half = widths[k] / 2.0;
      bool ok = true;
      if (range) ok = range->low <= centre && centre <= range->high;
      if (green) ok = ok && std::fabs(centre - fish) <= half + kGreenMargin;
      if (red) ok = ok && std::fabs(centre - fish) >= half - kRedMargin;
      if (previous) ok = ok && std::fabs(centre - *previous) <= kPreviousLimit;
      if (!ok) permitted[k] = 0;
    }
  };
}

core::Json overlay_reel(const cv::Mat& crop, const MarkerCandidate& marker, const OverlayContext& context,
                        core::Json& diagnostic) {
  std::optional<double> bar_width = context.bar_width;
  if (bar_width && *bar_width == 0.0) bar_width.reset();
  int single_width = 0;
  const std::vector<int> widths = candidate_widths(bar_width, single_width);

  std::vector<int> blocked;
  for (int c = marker.left; c < marker.left + marker.width; ++c) blocked.push_back(c);
  const double fish = marker.center_x;
  const int top_guess = static_cast<int>(core::round_half_even(marker.center_y)) - kTopAboveMarker;

  std::optional<Found> best;
  const auto& hint = context.hint;
  if (hint && bar_width && std::abs(hint->top - top_guess) <= kHintRowSlack) {
    const std::array<double, 1> amplitude{hint->amplitude};
    const auto found = best_rectangle(crop, hint->top, kOverlayBarHeight, widths, blocked,
                                      overlay_centre_rule(context, fish, true), amplitude, single_width);
    if (found && found->score >= OVERLAY_ACCEPT * kHintFactor) best = Found{*found, hint->top};
  }
  if (!best) {
    for (bool consistent : {true, false}) {
      const AllowedRule rule = evaluated_once(overlay_centre_rule(context, fish, consistent));
      for (int top = top_guess - 1; top <= top_guess + 1; ++top) {
        if (top < kFirstTop || top + kOverlayBarHeight > kLastBottom) continue;
        const auto found =
            best_rectangle(crop, top, kOverlayBarHeight, widths, blocked, rule, reel_overlay::AMPLITUDES, single_width);
        if (found && (!best || found->score > best->rect.score)) best = Found{*found, top};
      }
      if (best && best->rect.score >= OVERLAY_ACCEPT) break;
    }
  }

  note_overlay_search(diagnostic, best ? std::optional(best->rect) : std::nullopt, context.marker_candidates);
  if (!best || best->rect.score < OVERLAY_ACCEPT) return core::Json::object();
  note_reel_geometry(diagnostic, context.marker_color, marker.icon, best->rect.score * kOverlayScoreScale);
  return overlay_reading(best->rect, best->top, marker, context.marker_color, context.marker_candidates,
                         reel_stamp(crop));
}

}  // namespace vision
