#pragma once
// Independent pieces of one search run on the library's threads (OpenCV's parallel loop).
#include <functional>

namespace vision {

// Runs task(0) .. task(count - 1) side by side on the library's threads and returns when all have
// ended; the failure of the lowest-numbered failing task is then rethrown.
void run_side_by_side(int count, const std::function<void(int)>& task);

}  // namespace vision
