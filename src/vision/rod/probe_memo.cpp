#include "vision/rod/probe_memo.h"

#include <cstring>

namespace vision {

bool same_pixels(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size() || a.type() != b.type()) return false;
  const std::size_t row_bytes = static_cast<std::size_t>(a.cols) * a.elemSize();
  for (int y = 0; y < a.rows; ++y) {
    if (std::memcmp(a.ptr(y), b.ptr(y), row_bytes) != 0) return false;
  }
  return true;
}

const std::vector<double>& ProbeMemo::scores(const cv::Mat& edges, const Score& score) {
  if (edges_.empty() || !same_pixels(edges, edges_)) {
    scores_ = score(edges);
    // Kept only once scored: a failed scoring leaves no image that would claim its scores.
    edges.copyTo(edges_);
  }
  return scores_;
}

}  // namespace vision
