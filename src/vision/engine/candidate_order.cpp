#include "vision/engine/candidate_order.h"

#include <algorithm>

namespace vision {

std::optional<std::size_t> strongest(const std::vector<Detection>& candidates) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (!best || candidates[i].score > candidates[*best].score) best = i;
  return best;
}

std::vector<std::size_t> by_descending_score(const std::vector<Detection>& candidates,
                                             std::vector<std::size_t> indices) {
  std::stable_sort(indices.begin(), indices.end(),
                   [&](std::size_t a, std::size_t b) { return candidates[a].score > candidates[b].score; });
  return indices;
}

}  // namespace vision
