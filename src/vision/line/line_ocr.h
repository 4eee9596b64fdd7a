#pragma once
// The two fallback readers of the line-length readout "C.Cm/M.Mm": brightness thresholds with a
// vote (`daylight_numbers`) and local contrast with agreement (`contrast_numbers`). Both cut the
// crop into dots and tall glyphs, classify them against the glyph bank and scan the token string.
// Stateless and re-entrant; ordinary input never throws.
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "core/json.h"
#include "vision/line/glyph_cut.h"

namespace vision {

class GlyphBank;

// numbers: {"current": float, "maximum": float, "text": string} or nothing; detail: the outcome,
// "reason" first.
struct NumericReading {
  std::optional<core::Json> numbers;
  core::Json detail;
};

inline constexpr int kDaylightThresholds[] = {170, 180, 190, 200, 205};
inline constexpr int kContrastThresholds[] = {12, 16, 20, 24, 28};

// The pictures the readers threshold: the grey crop (8-bit), and the grey crop minus its
// Gaussian blur (sigma 2.0, 8-bit blur; 16-bit signed result). `crop` must not be empty.
cv::Mat daylight_intensity(const cv::Mat& crop);
cv::Mat contrast_intensity(const cv::Mat& crop);

// The boxes a threshold pass considers: components of at least 3 pixels, at most 26 wide and 36
// high, by left edge.
std::vector<GlyphBox> candidate_boxes(const cv::Mat& mask);

// The pair one threshold pass read, with the matched text as it stood in the token string.
struct ThresholdRead {
  double current = 0.0;
  double maximum = 0.0;
  std::string text;
  int threshold = 0;
};

// The outcome of the reads of all passes, in threshold order: daylight needs one distinct pair
// read at least twice, contrast one distinct pair.
NumericReading daylight_vote(const std::vector<ThresholdRead>& reads);
NumericReading contrast_vote(const std::vector<ThresholdRead>& reads);

// `crop`: BGR readout crop (may be empty).
NumericReading daylight_numbers(const GlyphBank& reader, const cv::Mat& crop);
NumericReading contrast_numbers(const GlyphBank& reader, const cv::Mat& crop);

}  // namespace vision
