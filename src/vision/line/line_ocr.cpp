#include "vision/line/line_ocr.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "core/pynum.h"
#include "vision/line/glyph_acceptance.h"
#include "vision/line/glyph_bank.h"
#include "vision/line/glyph_cut.h"
#include "vision/line/readout_pattern.h"

namespace vision {
namespace {

constexpr int kMaxBoxWidth = 26;
constexpr int kMaxBoxHeight = 36;
constexpr int kTallMin = 13;
constexpr int kTallMax = 32;
constexpr int kMinTallBoxes = 5;
constexpr int kDotMaxWidth = 6;
constexpr int kDotMaxHeight = 7;
constexpr double kDotRise = 7.0;       // a dot's top at most this far above the baseline
constexpr double kDotBaseline = 3.0;   // a dot's bottom this close to the baseline
constexpr double kTallBaseline = 5.0;  // a tall glyph's bottom this close to the baseline
constexpr int kGapColumns = 8;         // the contrast reader marks wider gaps with "|"
constexpr double kBlurSigma = 2.0;

bool is_tall(const GlyphBox& b) { return b.height >= kTallMin && b.height <= kTallMax; }

// One threshold pass over a prepared mask: the pair it reads, if any.
class PassReader {
 public:
  PassReader(const GlyphBank& bank, bool contrast) : bank_(bank), contrast_(contrast) {}

  std::optional<ThresholdRead> read(const cv::Mat& mask, int threshold) {
    const std::vector<GlyphBox> boxes = candidate_boxes(mask);
    std::vector<GlyphBox> tall;
    std::vector<double> bottoms;
    for (const GlyphBox& b : boxes)
      if (is_tall(b)) {
        tall.push_back(b);
        bottoms.push_back(b.bottom());
      }
    if (static_cast<int>(tall.size()) < kMinTallBoxes) return std::nullopt;
    const double baseline = core::median_mean(std::move(bottoms));

    std::string tokens;
    bool have_token = false;
    int last_right = 0;
    for (const GlyphBox& b : boxes) {
      const bool dot = is_dot(b, baseline) && !(contrast_ && over_tall_box(b, tall));
      const bool tall_glyph = is_tall(b) && std::abs(b.bottom() - baseline) <= kTallBaseline;
      if (!dot && !tall_glyph) continue;
      if (contrast_ && have_token && b.left - last_right > kGapColumns) tokens += '|';
      tokens += token(mask, b, dot);
      have_token = true;
      last_right = b.right();
    }

    const std::vector<ReadoutMatch> matches = isolated_readout_matches(tokens);
    if (matches.size() != 1) return std::nullopt;
    const auto pair = plausible_pair(matches[0]);
    if (!pair) return std::nullopt;
    return ThresholdRead{pair->current, pair->maximum, std::string(matches[0].text(tokens)), threshold};
  }

 private:
  bool is_dot(const GlyphBox& b, double baseline) const {
    if (b.width > kDotMaxWidth || b.height > kDotMaxHeight) return false;
    if (contrast_ && (b.width < 2 || b.height < 2)) return false;
    return b.top >= baseline - kDotRise && std::abs(b.bottom() - baseline) <= kDotBaseline;
  }

  // A dot whose centre column lies over a tall box (one column of slack on each side).
  static bool over_tall_box(const GlyphBox& dot, const std::vector<GlyphBox>& tall) {
    const double centre = dot.left + dot.width / 2.0;
    for (const GlyphBox& t : tall)
      if (centre >= t.left - 1 && centre <= t.right() + 1) return true;
    return false;
  }

  std::string token(const cv::Mat& mask, const GlyphBox& b, bool dot) {
    cut_glyph(mask, b, glyph_);
    bank_.errors(glyph_, static_cast<double>(b.width) / b.height, errors_);
    return fallback_token(bank_.rank(errors_), dot);
  }

  const GlyphBank& bank_;
  const bool contrast_;
  cv::Mat glyph_;
  std::vector<double> errors_;
};

core::Json numbers_map(double current, double maximum, std::string text) {
  return core::Json{{"current", current}, {"maximum", maximum}, {"text", std::move(text)}};
}

NumericReading empty_crop() { return {std::nullopt, core::Json{{"reason", "empty_numeric_crop"}}}; }

// The reads of every threshold, in threshold order.
template <std::size_t N>
std::vector<ThresholdRead> reads_at(const GlyphBank& bank, const cv::Mat& intensity, const cv::Mat& neutral,
                                    const int (&thresholds)[N], bool contrast) {
  PassReader pass(bank, contrast);
  std::vector<ThresholdRead> reads;
  cv::Mat mask;
  for (const int t : thresholds) {
    threshold_mask(intensity, neutral, t, mask);
    if (auto read = pass.read(mask, t)) reads.push_back(std::move(*read));
  }
  return reads;
}

// How many distinct (current, maximum) pairs the reads hold.
std::size_t distinct_pairs(const std::vector<ThresholdRead>& reads) {
  std::vector<std::pair<double, double>> seen;
  for (const ThresholdRead& r : reads) {
    const std::pair<double, double> p{r.current, r.maximum};
    if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
  }
  return seen.size();
}

}  // namespace

cv::Mat daylight_intensity(const cv::Mat& crop) {
  cv::Mat grey;
  cv::cvtColor(crop, grey, cv::COLOR_BGR2GRAY);
  return grey;
}

cv::Mat contrast_intensity(const cv::Mat& crop) {
  cv::Mat blurred, contrast;
  const cv::Mat grey = daylight_intensity(crop);
  cv::GaussianBlur(grey, blurred, cv::Size(0, 0), kBlurSigma, kBlurSigma);
  cv::subtract(grey, blurred, contrast, cv::noArray(), CV_16S);
  return contrast;
}

std::vector<GlyphBox> candidate_boxes(const cv::Mat& mask) {
  std::vector<GlyphBox> boxes = sorted_components(mask, 3);
  std::erase_if(boxes, [](const GlyphBox& b) { return b.width > kMaxBoxWidth || b.height > kMaxBoxHeight; });
  return boxes;
}

NumericReading daylight_vote(const std::vector<ThresholdRead>& reads) {
  const std::size_t pairs = distinct_pairs(reads);
  if (pairs == 1 && reads.size() >= 2) {
    core::Json thresholds = core::Json::array();
    for (const ThresholdRead& r : reads) thresholds.push_back(r.threshold);
    const ThresholdRead& first = reads.front();
    return {numbers_map(first.current, first.maximum, first.text),
            core::Json{{"reason", "numeric_consensus"},
                       {"method", "daylight_threshold_vote"},
                       {"votes", static_cast<long long>(reads.size())},
                       {"thresholds", std::move(thresholds)}}};
  }
  core::Json listed = core::Json::array();
  for (const ThresholdRead& r : reads)
    listed.push_back(
        core::Json{{"current", r.current}, {"maximum", r.maximum}, {"text", r.text}, {"threshold", r.threshold}});
  return {std::nullopt, core::Json{{"reason", pairs > 1 ? "numeric_thresholds_disagree" : "numeric_consensus_missing"},
                                   {"reads", std::move(listed)}}};
}

NumericReading contrast_vote(const std::vector<ThresholdRead>& reads) {
  core::Json listed = core::Json::array();
  for (const ThresholdRead& r : reads) listed.push_back(core::Json::array({r.current, r.maximum, r.threshold}));
  const std::size_t pairs = distinct_pairs(reads);
  if (pairs == 1) {
    const ThresholdRead& first = reads.front();
    std::string text = core::format_fixed(first.current, 1) + "m/" + core::format_fixed(first.maximum, 1) + "m";
    return {numbers_map(first.current, first.maximum, std::move(text)),
            core::Json{{"reason", "numeric_local_contrast"},
                       {"method", "local_contrast_glyphs"},
                       {"votes", static_cast<long long>(reads.size())},
                       {"reads", std::move(listed)}}};
  }
  return {std::nullopt, core::Json{{"reason", pairs > 1 ? "numeric_contrast_disagreement" : "numeric_contrast_missing"},
                                   {"reads", std::move(listed)}}};
}

NumericReading daylight_numbers(const GlyphBank& reader, const cv::Mat& crop) {
  if (crop.empty()) return empty_crop();
  cv::Mat neutral;
  neutral_mask(crop, neutral);
  return daylight_vote(reads_at(reader, daylight_intensity(crop), neutral, kDaylightThresholds, false));
}

NumericReading contrast_numbers(const GlyphBank& reader, const cv::Mat& crop) {
  if (crop.empty()) return empty_crop();
  cv::Mat neutral;
  neutral_mask(crop, neutral);
  return contrast_vote(reads_at(reader, contrast_intensity(crop), neutral, kContrastThresholds, true));
}

}  // namespace vision
