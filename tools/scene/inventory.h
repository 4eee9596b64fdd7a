#pragma once
// The game's inventory screen: the backpack grid on the left, the pockets grid on the right, each
// with its weight readout "used/limit" above it. Reference-frame geometry (1920 x 1080).
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

namespace scene {

struct InventoryGrid {
  cv::Point first;  // centre of column 0, row 0
  int columns;
  int rows;
};

inline const InventoryGrid kPocketsGrid{{1219, 151}, 10, 12};
inline const InventoryGrid kBackpackGrid{{261, 581}, 10, 6};
inline constexpr int kCellPitch = 48;
inline const cv::Rect kPocketsReadout{1560, 80, 140, 28};
inline const cv::Rect kBackpackReadout{225, 518, 195, 28};
// A cell's plain inside covers at least the 40 x 40 square around its centre.
inline const cv::Scalar kCellColour{52, 46, 42};

enum class InventoryPlace { pockets, backpack };

struct InventoryItem {
  InventoryPlace place = InventoryPlace::pockets;
  int column = 0;
  int row = 0;
  int fish = -1;          // index into kFishIconKeys; -1: a non-fish item (a lure box)
  cv::Point shift{0, 0};  // moves the picture inside its cell
};

struct Inventory {
  std::vector<InventoryItem> items;
  std::string pockets_readout = "12.5/40";
  std::string backpack_readout = "3.2/25";
};

cv::Point inventory_cell_centre(const InventoryGrid& grid, int column, int row);
void draw_inventory(cv::Mat& frame, const Inventory& inventory);

}  // namespace scene
