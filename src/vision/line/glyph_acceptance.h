#pragma once
// When a ranked glyph counts as recognised. Kept apart from the image work so that the limits can
// be checked on given errors.
#include <string>

#include "vision/line/glyph_bank.h"

namespace vision {

inline constexpr double kTallGlyphMaxError = 0.24;
inline constexpr double kDotMaxError = 0.38;
inline constexpr double kGlyphMargin = 0.018;  // runner-up error minus best error, at least

// The fixed reader: best error at most 0.24 and the runner-up at least 0.018 behind.
inline bool fixed_reader_accepts(const GlyphRank& rank) {
  return !(rank.error > kTallGlyphMaxError || rank.runner_up - rank.error < kGlyphMargin);
}

// The fallback readers' token for a dot or a tall glyph: its label when the margin holds, the
// error is at most 0.38 (dot) or 0.24 (tall glyph) and a dot reads "." while a tall glyph does not;
// "?" otherwise.
inline std::string fallback_token(const GlyphRank& rank, bool dot) {
  const bool accepted = rank.runner_up - rank.error >= kGlyphMargin &&
                        rank.error <= (dot ? kDotMaxError : kTallGlyphMaxError) && (rank.label == ".") == dot;
  return accepted ? rank.label : "?";
}

}  // namespace vision
