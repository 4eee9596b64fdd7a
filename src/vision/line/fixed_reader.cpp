#include "vision/line/fixed_reader.h"

#include <string>
#include <vector>

#include "vision/line/glyph_acceptance.h"
#include "vision/line/glyph_bank.h"
#include "vision/line/glyph_cut.h"
#include "vision/line/readout_pattern.h"

namespace vision {

std::optional<core::Json> read_numbers_fixed_threshold(const GlyphBank& bank, const cv::Mat& crop) {
  if (crop.empty()) return std::nullopt;
  const cv::Mat mask = fixed_threshold_mask(crop);
  const std::vector<GlyphBox> boxes = sorted_components(mask, 3);
  const int count = static_cast<int>(boxes.size());
  if (count < kMinReadoutComponents || count > kMaxReadoutComponents) return std::nullopt;

  std::string text;
  cv::Mat glyph;
  std::vector<double> errors;
  for (const GlyphBox& b : boxes) {
    if (b.height > kMaxGlyphHeight || b.width > kMaxGlyphWidth) return std::nullopt;
    cut_glyph(mask, b, glyph);
    bank.errors(glyph, static_cast<double>(b.width) / b.height, errors);
    const GlyphRank rank = bank.rank(errors);
    if (!fixed_reader_accepts(rank)) return std::nullopt;
    text += rank.label;
  }

  const auto match = full_readout_match(text);
  if (!match) return std::nullopt;
  const auto pair = plausible_pair(*match);
  if (!pair) return std::nullopt;
  return core::Json{{"current", pair->current}, {"maximum", pair->maximum}, {"text", text}};
}

}  // namespace vision
