#include "vision/line/line_length_vision.h"

#include <algorithm>
#include <string>

#include <opencv2/imgproc.hpp>

#include "core/errors.h"
#include "vision/assets.h"
#include "vision/detection.h"
#include "vision/line/fixed_reader.h"

namespace vision {
namespace {

cv::Mat load_label_template(const std::filesystem::path& path) {
  cv::Mat grey = read_grey_asset(path);
  if (grey.rows > kLabelRows || grey.cols > kLabelColumns || grey.cols < kPrefixColumns)
    throw core::CodedError("line_assets_invalid", path.string() +
                                                      ": a lock label template must be 18 to 280 columns wide "
                                                      "and at most 31 rows high, not " +
                                                      std::to_string(grey.cols) + " x " + std::to_string(grey.rows));
  return grey;
}

LockLabelMatcher load_lock_matcher(const std::filesystem::path& folder) {
  cv::Mat locked = load_label_template(folder / "line_locked.png");
  cv::Mat unlocked = load_label_template(folder / "line_unlocked.png");
  return LockLabelMatcher(std::move(locked), std::move(unlocked));
}

// Rows [top, top + rows) and columns [left, left + columns) of the image, cut to the image.
cv::Mat clipped(const cv::Mat& image, int top, int rows, int left, int columns) {
  const cv::Rect inside = cv::Rect(left, top, columns, rows) & cv::Rect(0, 0, image.cols, image.rows);
  return image(inside);
}

core::Json scores_json(const LockScores& s) { return core::Json{{"locked", s.locked}, {"unlocked", s.unlocked}}; }

}  // namespace

LineLengthVision::LineLengthVision() : LineLengthVision(assets_dir()) {}

LineLengthVision::LineLengthVision(const std::filesystem::path& assets_folder)
    : bank_(GlyphBank::load(assets_folder / "line_digits.npz")), lock_(load_lock_matcher(assets_folder)) {}

std::optional<core::Json> LineLengthVision::read_numbers_fixed_threshold(const cv::Mat& crop) const {
  return vision::read_numbers_fixed_threshold(bank_, crop);
}

std::optional<core::Json> LineLengthVision::read_numbers(const cv::Mat& crop) {
  if (auto numbers = read_numbers_fixed_threshold(crop)) {
    number_diagnostic_ = core::Json{{"reason", "numeric_read"}, {"method", "original_threshold"}};
    return numbers;
  }
  NumericReading daylight = daylight_numbers(bank_, crop);
  number_diagnostic_ = std::move(daylight.detail);
  if (daylight.numbers) return daylight.numbers;
  NumericReading contrast = contrast_numbers(bank_, crop);
  number_diagnostic_ = std::move(contrast.detail);
  return contrast.numbers;
}

std::optional<core::Json> LineLengthVision::read(const cv::Mat& image, const Detection& d) {
  last_diagnostic_ = core::Json{{"reason", "not_hook_geometry"}};
  const int x = d.x;
  const int y = d.y;
  if (d.phase != "hook" || y < kMinAnchorY || x < 0 || x + kReadoutReach > image.cols) return std::nullopt;

  const cv::Mat numbers_crop = clipped(image, y + kReadoutTop, kReadoutRows, x + kReadoutLeft, kReadoutColumns);
  std::optional<core::Json> numbers = read_numbers(numbers_crop);
  if (!numbers) {
    last_diagnostic_ = *number_diagnostic_;
    return std::nullopt;
  }

  cv::Mat label;
  cv::cvtColor(clipped(image, y + kLabelTop, kLabelRows, x + kLabelLeft, kLabelColumns), label, cv::COLOR_BGR2GRAY);
  const LockDecision lock = lock_.decide(label);
  if (!lock.choice) {
    last_diagnostic_ =
        core::Json{{"reason", "lock_label_not_recognized"},           {"numbers", *numbers},
                   {"gray_scores", scores_json(lock.scores.at(0))},   {"edge_scores", scores_json(lock.scores.at(1))},
                   {"prefix_scores", scores_json(lock.scores.at(2))}, {"digits", *number_diagnostic_}};
    return std::nullopt;
  }
  last_diagnostic_ = core::Json{{"reason", "line_read"},
                                {"digits", *number_diagnostic_},
                                {"status_method", lock.method},
                                {"status", lock.choice->status},
                                {"status_score", lock.choice->score}};
  core::Json observation = std::move(*numbers);
  observation["locked"] = lock.choice->status == "locked";
  observation["status_score"] = lock.choice->score;
  return observation;
}

}  // namespace vision
