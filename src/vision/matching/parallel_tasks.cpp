#include "vision/matching/parallel_tasks.h"

#include <exception>
#include <vector>

#include <opencv2/core/utility.hpp>

namespace vision {

void run_side_by_side(int count, const std::function<void(int)>& task) {
  std::vector<std::exception_ptr> failures(count);
  cv::parallel_for_(cv::Range(0, count), [&](const cv::Range& range) {
    for (int i = range.start; i < range.end; ++i) {
      try {
        task(i);
      } catch (...) {
        failures[i] = std::current_exception();
      }
    }
  });
  for (const auto& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace vision
