#pragma once
// The game's inventory screen as the bag transfer sees it: where the pockets and backpack cells
// and the two weight readouts lie in the 1920 x 1080 reference frame, and which pocket cells hold
// a fish, which backpack cells are empty and what a readout says.
#include <array>
#include <compare>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "vision/screen_text.h"

namespace tasks::bag_transfer {

struct Grid {
  int x0;  // centre of column 0, row 0
  int y0;
  int columns;
  int rows;
};

struct Readout {
  int x0;
  int y0;
  int x1;  // exclusive
  int y1;  // exclusive
};

struct CellAddress {
  int column;
  int row;
  friend auto operator<=>(const CellAddress&, const CellAddress&) = default;
};

// A weight readout "used/limit" in kilograms.
struct WeightReading {
  double used;
  double limit;
  friend bool operator==(const WeightReading&, const WeightReading&) = default;
};

inline constexpr Grid POCKETS{1219, 151, 10, 12};
inline constexpr Grid BACKPACK{261, 581, 10, 6};
inline constexpr int PITCH = 48;
inline constexpr Readout POCKETS_WEIGHT{1560, 80, 1700, 108};
inline constexpr Readout BACKPACK_WEIGHT{225, 518, 420, 546};
inline constexpr double LIGHTEST_FISH = 0.3;
inline constexpr std::array<std::string_view, 5> FISH_TEMPLATES{"herring", "rudd", "roach", "gudgeon", "roach2"};

cv::Point cell_centre(const Grid& grid, int column, int row);

// The 2·half square around the cell's centre, sharing the frame's pixels. Throws
// core::CodedError "inventory_frame" for a frame that is not 1920 x 1080 8-bit B,G,R.
cv::Mat cell(const cv::Mat& frame, const Grid& grid, int column, int row, int half = 23);

// The last two numbers of a readout as (used, limit), a slash read as a leading 1 of the limit
// taken off; std::nullopt without two numbers or outside 0 <= used <= limit <= 200.
std::optional<WeightReading> parse_weight(std::string_view utf8);

// A best template score shows a fish strictly below 1500 (mean squared colour difference).
inline bool shows_fish(double best_score) { return best_score < 1500.0; }

class InventoryVision {
 public:
  // Loads the fish templates from the assets folder: an unreadable file throws the file system's
  // error naming it, an undecodable one core::CodedError "bag_fish_<key> template missing".
  // `engine` makes the text recognizer of the readouts (default: the platform's).
  explicit InventoryVision(vision::ScreenText::EngineMaker engine = {});

  // The best template's mean squared colour difference per masked pixel over every position
  // (OpenCV's masked squared-difference matching).
  double best_score(const cv::Mat& image) const;
  // The same decision as shows_fish(best_score(image)), summed exactly in integers and leaving a
  // position as soon as its sum can no longer stay below the limit.
  bool is_fish(const cv::Mat& image) const;
  std::vector<CellAddress> fish_cells(const cv::Mat& frame) const;

  static bool is_empty(const cv::Mat& image);
  std::vector<CellAddress> free_cells(const cv::Mat& frame) const;

  // Never throws: a failed recognition or an implausible readout gives std::nullopt.
  std::optional<WeightReading> weight(const cv::Mat& frame, const Readout& rect);

 private:
  struct MaskedPixel {
    int row;
    int column;
    cv::Vec3b colour;
  };
  struct Template {
    cv::Mat picture;                  // B,G,R
    cv::Mat mask;                     // the grey mask in three channels
    int count;                        // mask pixels above 0
    std::vector<MaskedPixel> pixels;  // the pixels under the mask, row by row
  };
  std::vector<Template> templates_;
  vision::ScreenText ocr_;
};

}  // namespace tasks::bag_transfer
