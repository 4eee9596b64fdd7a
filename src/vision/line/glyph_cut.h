#pragma once
// Cutting a readout crop into glyphs: bright neutral masks, their connected components and the
// 28 x 16 glyph picture of a component's box. Shared by every line-length reader and by the asset
// generator that makes the glyph bank from painted readouts.
#include <vector>

#include <opencv2/core/mat.hpp>

namespace vision {

// The fixed reader's binarisation: grey above 145 and channel spread below 65.
inline constexpr int kFixedGreyThreshold = 145;
inline constexpr int kNeutralSpread = 65;

// Connected-component statistics in crop pixels.
struct GlyphBox {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int area = 0;

  int right() const { return left + width; }   // one past the last column
  int bottom() const { return top + height; }  // one past the last row
};

// 1 where the largest channel of the BGR crop minus its smallest is below 65, else 0 (8-bit).
void neutral_mask(const cv::Mat& crop, cv::Mat& neutral);

// 1 where `intensity` (8-bit or 16-bit signed, one channel) is greater than `threshold` and
// `neutral` is set, else 0 (8-bit).
void threshold_mask(const cv::Mat& intensity, const cv::Mat& neutral, int threshold, cv::Mat& mask);

// The fixed reader's mask of a BGR crop (grey > 145 and neutral).
cv::Mat fixed_threshold_mask(const cv::Mat& crop);

// 8-connected components of a 0/1 mask without the background, with an area of at least
// `min_area`, sorted stably by their left edge (equal edges keep the labelling order).
std::vector<GlyphBox> sorted_components(const cv::Mat& mask, int min_area);

// The mask inside the box (foreground of neighbouring components included) resized with
// nearest-neighbour interpolation to 16 columns by 28 rows.
void cut_glyph(const cv::Mat& mask, const GlyphBox& box, cv::Mat& glyph);

}  // namespace vision
