#pragma once
// Connected components of a 0/1 mask as every reel search labels them.
namespace cv {
class Mat;
}

namespace vision {

// 8-connected components of `mask` (8-bit, 0 and non-zero) with their statistics, labels CV_32S.
// The labelling algorithm is pinned (Spaghetti), so that label order, which decides ties between
// components, is the same whatever OpenCV's thread count; labels follow the raster order of each
// component's first pixel, label 0 being the background. Statistics and centroids are OpenCV's for
// every label from 1; row 0 (the background) holds zeros and NaN centroids. Returns the number of
// labels.
int label_components(const cv::Mat& mask, cv::Mat& labels, cv::Mat& stats, cv::Mat& centroids);

}  // namespace vision
