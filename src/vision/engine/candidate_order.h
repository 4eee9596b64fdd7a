#pragma once
// The order in which the frame search weighs its candidates: by descending score, equal scores
// in list order.
#include <cstddef>
#include <optional>
#include <vector>

#include "vision/detection.h"

namespace vision {

// Index of the first candidate with the highest score; none for an empty list.
std::optional<std::size_t> strongest(const std::vector<Detection>& candidates);

// The given indices of `candidates` ordered by descending score, stably.
std::vector<std::size_t> by_descending_score(const std::vector<Detection>& candidates,
                                             std::vector<std::size_t> indices);

}  // namespace vision
