#pragma once
// The line-length reader of the hook phase: the readout "C.Cm/M.Mm" above the hook anchor, read
// with the fixed-threshold glyph reader or its two fallbacks, and the lock label below it.
#include <filesystem>
#include <optional>

#include <opencv2/core/mat.hpp>

#include "core/json.h"
#include "vision/line/glyph_bank.h"
#include "vision/line/line_ocr.h"
#include "vision/line/lock_label.h"

namespace vision {

struct Detection;

// Offsets from the hook anchor (x, y); ranges include both ends.
inline constexpr int kReadoutTop = -128;  // rows y-128 .. y-89
inline constexpr int kReadoutRows = 40;
inline constexpr int kReadoutLeft = 30;  // columns x+30 .. x+279
inline constexpr int kReadoutColumns = 250;
inline constexpr int kLabelTop = -88;  // rows y-88 .. y-58
inline constexpr int kLabelRows = 31;
inline constexpr int kLabelLeft = 20;  // columns x+20 .. x+299
inline constexpr int kLabelColumns = 280;
inline constexpr int kMinAnchorY = 130;
inline constexpr int kReadoutReach = 300;  // x + 300 must not pass the image width

class LineLengthVision {
 public:
  // Loads assets/line_digits.npz, assets/line_locked.png and assets/line_unlocked.png of the
  // program folder. Refuses a bank that cannot serve the readout (NpzError naming the file) and a
  // label template outside 18..280 columns or over 31 rows (CodedError "line_assets_invalid");
  // a template that does not decode fails with "Cannot read <path>".
  LineLengthVision();
  // The same from another assets folder.
  explicit LineLengthVision(const std::filesystem::path& assets_folder);

  // `image`: BGR reference frame; reads only for a "hook" detection with y >= 130, x >= 0 and
  // x + 300 <= width. {"current", "maximum", "text", "locked", "status_score"} or nothing; the
  // outcome is in last_diagnostic().
  std::optional<core::Json> read(const cv::Mat& image, const Detection& d);

  // The fixed reader, then the daylight and the contrast reader, until one answers; sets
  // number_diagnostic() to the detail of the last reader tried.
  std::optional<core::Json> read_numbers(const cv::Mat& crop);

  // The fixed-threshold glyph reader alone; changes nothing.
  std::optional<core::Json> read_numbers_fixed_threshold(const cv::Mat& crop) const;

  const GlyphBank& bank() const { return bank_; }
  const LockLabelMatcher& lock_matcher() const { return lock_; }

  // Absent until the first read_numbers / read.
  const std::optional<core::Json>& number_diagnostic() const { return number_diagnostic_; }
  const std::optional<core::Json>& last_diagnostic() const { return last_diagnostic_; }

 private:
  GlyphBank bank_;
  LockLabelMatcher lock_;
  std::optional<core::Json> number_diagnostic_;
  std::optional<core::Json> last_diagnostic_;
};

}  // namespace vision
