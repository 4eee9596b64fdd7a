#pragma once
// Removal of bright, nearly colourless, wide and flat patches from the one-channel signal that the
// paired-edge bar search reads: a light stripe painted over the reel track must not pass for the bar.
#include <opencv2/core/mat.hpp>

namespace vision {

struct StripeFilterResult {
  // A filtered copy of the signal when a stripe was found; otherwise the given signal itself
  // (the same pixels, not copied).
  cv::Mat filtered;
  int changed = 0;  // pixels replaced by interpolation along their column
};

// `gray`: brightness compared with the threshold (CV_32F); `color`: the same area as 8-bit BGR;
// `signal`: the image to filter (CV_32F, same size), empty for `gray` itself.
// Default mode: neutral when max - min channel < 45, bright when gray > 175. Adaptive mode:
// neutral when max - min < 0.2 * max(1, max channel), bright above max(70, min(175, 0.85 * P95 of
// the neutral pixels' gray)); fewer than 20 neutral pixels leave the signal alone, and a column with
// more than 14 covered rows is kept. Bright pixels are closed along rows (gaps up to 8 px); a
// component at least 65 wide, at most 32 high, wider than 3 x its height and of 120 pixels or more
// is a stripe. Stripe pixels and their upper and lower neighbours are replaced by linear
// interpolation down their column from the uncovered rows (ends held), in columns that keep more
// than 5 uncovered rows.
StripeFilterResult suppress_bright_stripe(const cv::Mat& gray, const cv::Mat& color, bool adaptive = false,
                                          const cv::Mat& signal = cv::Mat());

}  // namespace vision
