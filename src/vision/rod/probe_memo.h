#pragma once
// The scores of one probe region kept with the edge image that gave them. The regions the idle
// probe looks at rarely change between two polls, and matching every template again costs the
// engine step several milliseconds: an unchanged edge image takes the kept scores instead, which
// are exactly what matching it again would give.
#include <functional>
#include <vector>

#include <opencv2/core/mat.hpp>

namespace vision {

// Whether the two images have the same size, type and bytes.
bool same_pixels(const cv::Mat& a, const cv::Mat& b);

class ProbeMemo {
 public:
  using Score = std::function<std::vector<double>(const cv::Mat& edges)>;

  // `score(edges)`, or the kept scores when `edges` equals the image they were computed from.
  // The result is valid until the next call.
  const std::vector<double>& scores(const cv::Mat& edges, const Score& score);

 private:
  cv::Mat edges_;  // empty until a first scoring succeeded
  std::vector<double> scores_;
};

}  // namespace vision
