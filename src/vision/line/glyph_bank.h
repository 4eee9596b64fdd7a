#pragma once
// The glyph bank of the line-length readout: labelled 28 x 16 two-level glyph pictures with the
// width-to-height ratio of the box each was cut from, and the comparison of a cut glyph with all
// of them.
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "vision/npz.h"

namespace cv {
class Mat;
}

namespace vision {

inline constexpr int kGlyphRows = 28;
inline constexpr int kGlyphColumns = 16;
inline constexpr int kGlyphPixels = kGlyphRows * kGlyphColumns;  // 448
// Weight of the ratio difference in a glyph error.
inline constexpr double kRatioWeight = 0.12;
// The characters a readout needs; a bank without one of them cannot read every readout.
inline constexpr std::string_view kReadoutCharacters = "0123456789.m/";

// One distinct label and, ascending, every bank position that bears it.
struct GlyphClass {
  std::string label;
  std::vector<int> indices;
};

// The best label for one cut glyph and the error of the runner-up label (+infinity when the bank
// has a single label).
struct GlyphRank {
  std::string label;
  double error = std::numeric_limits<double>::infinity();
  double runner_up = std::numeric_limits<double>::infinity();
};

class GlyphBank {
 public:
  // From the arrays "glyphs" (N x 28 x 16, any numeric type), "labels" (N one-character texts)
  // and "ratios" (N numbers). Refuses with NpzError, naming `source`, a bank whose arrays are
  // missing or of other shapes or lengths, whose ratios are not all finite, or that lacks one of
  // kReadoutCharacters.
  static GlyphBank from_archive(const NpzArchive& archive, std::string_view source);
  static GlyphBank load(const std::filesystem::path& path);

  std::size_t size() const { return labels_.size(); }
  const std::vector<float>& glyphs() const { return glyphs_; }  // N x 448, row-major
  const std::vector<std::string>& labels() const { return labels_; }
  const std::vector<double>& ratios() const { return ratios_; }
  // Ascending by label (code point order).
  const std::vector<GlyphClass>& classes() const { return classes_; }

  // error[i] = mean over the 448 positions of |glyphs[i] - glyph| + 0.12 * |ratios[i] - ratio|, in
  // double. `glyph` is a 28 x 16 8-bit picture of 0 and 1.
  void errors(const cv::Mat& glyph, double ratio, std::vector<double>& out) const;

  // The labels ranked by their smallest error (equal errors by label): the first and the
  // runner-up's error. `errors` holds one value per bank position.
  GlyphRank rank(const std::vector<double>& errors) const;

 private:
  GlyphBank() = default;

  std::vector<float> glyphs_;
  std::vector<std::string> labels_;
  std::vector<double> ratios_;
  std::vector<GlyphClass> classes_;
  // When every glyph value is exactly 0 or 1, each glyph also as 448 bits: the mean absolute
  // difference to a 0/1 glyph is then a population count, with the same value.
  static constexpr int kWords = (kGlyphPixels + 63) / 64;
  bool two_level_ = false;
  std::vector<std::uint64_t> bits_;  // N x kWords
};

}  // namespace vision
