#include "vision/reel/reel_components.h"

#include <opencv2/imgproc.hpp>

namespace vision {

int label_components(const cv::Mat& mask, cv::Mat& labels, cv::Mat& stats, cv::Mat& centroids) {
  return cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S,
                                          cv::CCL_SPAGHETTI);
}

}  // namespace vision
