#pragma once
// The one-channel signal that the paired-edge bar search reads from the reel crop, and the search's
// width and row geometry.
#include <optional>
#include <string_view>

#include <opencv2/core/mat.hpp>

#include "vision/reel/reel_marker.h"

namespace vision {

struct PairedEdgeSignal {
  cv::Mat signal;         // CV_32F, the crop's size
  int stripe_pixels = 0;  // pixels the bright-stripe filter replaced
  bool adaptive_stripe = false;
};

// The minimum of the three channels per pixel, with the fish marker painted out (its columns
// left - 2 .. left + width + 2 blended linearly, row by row, between the columns just outside,
// unless that span touches the crop's first or last column) and bright neutral stripes suppressed.
// The stripe filter works in adaptive mode for a green marker whose median value is below 175.
PairedEdgeSignal paired_edge_signal(const cv::Mat& crop, const MarkerCandidate& marker, std::string_view color);

// The search width: the legacy width to the nearest integer (halves to even), 50 when it is none
// or 0; 0 when the value cannot be used (not finite or absurdly large).
int paired_edge_width(const std::optional<double>& legacy_width);

// Top rows tried for a marker centroid row: from max(3, r - 12) to min(41, r - 7), end excluded,
// with r the row to the nearest integer (halves to even).
struct TopRows {
  int begin = 0;
  int end = 0;
};
TopRows paired_edge_tops(double centroid_row);

}  // namespace vision
