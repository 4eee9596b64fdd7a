#include "vision/line/glyph_bank.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>

#include <opencv2/core.hpp>

namespace vision {
namespace {

const NpyArray& need_array(const NpzArchive& archive, std::string_view name, std::string_view source) {
  const NpyArray* array = find_array(archive, name);
  if (!array) throw NpzError(std::string(source) + ": no array \"" + std::string(name) + "\"");
  return *array;
}

[[noreturn]] void refuse(std::string_view source, const std::string& what) {
  throw NpzError(std::string(source) + ": " + what);
}

std::string shape_text(const std::vector<std::size_t>& shape) {
  std::string text = "(";
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (i) text += ", ";
    text += std::to_string(shape[i]);
  }
  return text + ")";
}

// error[i] = differing bits of glyph i and `bits` / 448 + 0.12 * |ratios[i] - ratio|.
[[gnu::always_inline]] inline void two_level_errors(const std::uint64_t* bank, const double* ratios, std::size_t n,
                                                    const std::uint64_t* bits, int words, double ratio, double* out) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t* b = bank + i * static_cast<std::size_t>(words);
    int differing = 0;
    for (int w = 0; w < words; ++w) differing += std::popcount(b[w] ^ bits[w]);
    out[i] = differing / static_cast<double>(kGlyphPixels) + kRatioWeight * std::abs(ratios[i] - ratio);
  }
}

void two_level_errors_generic(const std::uint64_t* bank, const double* ratios, std::size_t n, const std::uint64_t* bits,
                              int words, double ratio, double* out) {
  two_level_errors(bank, ratios, n, bits, words, ratio, out);
}

#if defined(__x86_64__)
// The same with the processor's population count instruction, which x86-64 builds may not assume:
// several times faster than the library routine on the reader's worst frames.
[[gnu::target("popcnt")]] void two_level_errors_popcnt(const std::uint64_t* bank, const double* ratios, std::size_t n,
                                                       const std::uint64_t* bits, int words, double ratio,
                                                       double* out) {
  two_level_errors(bank, ratios, n, bits, words, ratio, out);
}
#endif

using TwoLevelErrors = void (*)(const std::uint64_t*, const double*, std::size_t, const std::uint64_t*, int, double,
                                double*);

TwoLevelErrors choose_two_level_errors() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("popcnt")) return two_level_errors_popcnt;
#endif
  return two_level_errors_generic;
}

}  // namespace

GlyphBank GlyphBank::from_archive(const NpzArchive& archive, std::string_view source) {
  const NpyArray& glyphs = need_array(archive, "glyphs", source);
  const NpyArray& labels = need_array(archive, "labels", source);
  const NpyArray& ratios = need_array(archive, "ratios", source);

  if (glyphs.shape.size() != 3 || glyphs.shape[1] != kGlyphRows || glyphs.shape[2] != kGlyphColumns)
    refuse(source, "glyphs must have the shape (N, 28, 16), not " + shape_text(glyphs.shape));
  const std::size_t n = glyphs.shape[0];
  if (labels.shape.size() != 1 || labels.shape[0] != n)
    refuse(source, "labels must have the shape (" + std::to_string(n) + ",), not " + shape_text(labels.shape));
  if (ratios.shape.size() != 1 || ratios.shape[0] != n)
    refuse(source, "ratios must have the shape (" + std::to_string(n) + ",), not " + shape_text(ratios.shape));

  GlyphBank bank;
  const std::vector<double> values = glyphs.numbers();
  bank.glyphs_.assign(values.begin(), values.end());  // to 32-bit float, as loaded
  bank.labels_ = labels.texts();
  bank.ratios_ = ratios.numbers();
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(bank.ratios_[i])) refuse(source, "ratio " + std::to_string(i) + " is not a finite number");

  std::map<std::string, std::vector<int>> by_label;  // std::string orders by code point
  for (std::size_t i = 0; i < n; ++i) by_label[bank.labels_[i]].push_back(static_cast<int>(i));
  for (auto& [label, indices] : by_label) bank.classes_.push_back({label, std::move(indices)});
  for (const char c : kReadoutCharacters)
    if (!by_label.count(std::string(1, c))) refuse(source, std::string("no glyph labelled \"") + c + "\"");

  bank.two_level_ =
      std::all_of(bank.glyphs_.begin(), bank.glyphs_.end(), [](float v) { return v == 0.0f || v == 1.0f; });
  if (bank.two_level_) {
    bank.bits_.assign(n * kWords, 0);
    for (std::size_t i = 0; i < n; ++i)
      for (int k = 0; k < kGlyphPixels; ++k)
        if (bank.glyphs_[i * kGlyphPixels + k] != 0.0f) bank.bits_[i * kWords + k / 64] |= std::uint64_t{1} << (k % 64);
  }
  return bank;
}

GlyphBank GlyphBank::load(const std::filesystem::path& path) { return from_archive(load_npz(path), path.string()); }

void GlyphBank::errors(const cv::Mat& glyph, double ratio, std::vector<double>& out) const {
  CV_Assert(glyph.type() == CV_8UC1 && glyph.rows == kGlyphRows && glyph.cols == kGlyphColumns && glyph.isContinuous());
  const std::size_t n = size();
  out.resize(n);
  const uchar* g = glyph.ptr<uchar>();
  if (two_level_ && std::all_of(g, g + kGlyphPixels, [](uchar v) { return v <= 1; })) {
    std::uint64_t bits[kWords] = {};
    for (int k = 0; k < kGlyphPixels; ++k)
      if (g[k]) bits[k / 64] |= std::uint64_t{1} << (k % 64);
    static const TwoLevelErrors compare = choose_two_level_errors();
    compare(bits_.data(), ratios_.data(), n, bits, kWords, ratio, out.data());
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const float* row = &glyphs_[i * kGlyphPixels];
    double sum = 0.0;
    for (int k = 0; k < kGlyphPixels; ++k) sum += std::abs(static_cast<double>(row[k]) - static_cast<double>(g[k]));
    out[i] = sum / kGlyphPixels + kRatioWeight * std::abs(ratios_[i] - ratio);
  }
}

GlyphRank GlyphBank::rank(const std::vector<double>& errors) const {
  GlyphRank ranked;
  const std::string* best_label = nullptr;
  for (const GlyphClass& c : classes_) {
    double e = std::numeric_limits<double>::infinity();
    for (const int i : c.indices) e = std::min(e, errors[static_cast<std::size_t>(i)]);
    // Classes come in label order, so a strict comparison keeps equal errors in label order.
    if (!best_label || e < ranked.error) {
      if (best_label) ranked.runner_up = ranked.error;
      ranked.error = e;
      best_label = &c.label;
    } else if (e < ranked.runner_up) {
      ranked.runner_up = e;
    }
  }
  if (best_label) ranked.label = *best_label;
  return ranked;
}

}  // namespace vision
