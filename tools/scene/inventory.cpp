#include "scene/inventory.h"

#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "scene/fish_icons.h"
#include "scene/text_element.h"

namespace scene {
namespace {

const cv::Scalar kPanelColour{28, 26, 24};
const cv::Scalar kCellBorder{86, 80, 74};

void draw_grid(cv::Mat& frame, const InventoryGrid& grid) {
  const cv::Point top_left = grid.first - cv::Point(kCellPitch / 2 + 6, kCellPitch / 2 + 6);
  cv::rectangle(frame, cv::Rect(top_left, cv::Size(grid.columns * kCellPitch + 12, grid.rows * kCellPitch + 12)),
                kPanelColour, cv::FILLED);
  for (int row = 0; row < grid.rows; ++row)
    for (int column = 0; column < grid.columns; ++column) {
      const cv::Point c = inventory_cell_centre(grid, column, row);
      const cv::Rect cell(c - cv::Point(22, 22), cv::Size(44, 44));
      cv::rectangle(frame, cell, kCellColour, cv::FILLED);
      cv::rectangle(frame, cell, kCellBorder, 1);
    }
}

// Something that is not a fish: a purple lure box with a light lid.
void draw_other_item(cv::Mat& frame, cv::Point centre) {
  cv::rectangle(frame, cv::Rect(centre - cv::Point(15, 12), cv::Size(30, 24)), cv::Scalar(180, 60, 180), cv::FILLED);
  cv::rectangle(frame, cv::Rect(centre - cv::Point(15, 12), cv::Size(30, 8)), cv::Scalar(210, 210, 210), cv::FILLED);
}

void draw_readout(cv::Mat& frame, const cv::Rect& box, const std::string& text) {
  cv::rectangle(frame, box, kPanelColour, cv::FILLED);
  const TextStyle style{TextFont::sans_bold, 20, {225, 230, 230}, 0, {}};
  const cv::Size size = text_box(text, style);
  draw_text(frame, text, cv::Point(box.x + 6, box.y + (box.height - size.height) / 2), style);
}

}  // namespace

cv::Point inventory_cell_centre(const InventoryGrid& grid, int column, int row) {
  return grid.first + cv::Point(kCellPitch * column, kCellPitch * row);
}

void draw_inventory(cv::Mat& frame, const Inventory& inventory) {
  draw_grid(frame, kBackpackGrid);
  draw_grid(frame, kPocketsGrid);
  for (const InventoryItem& item : inventory.items) {
    const InventoryGrid& grid = item.place == InventoryPlace::pockets ? kPocketsGrid : kBackpackGrid;
    if (item.column < 0 || item.column >= grid.columns || item.row < 0 || item.row >= grid.rows)
      throw std::out_of_range("inventory item outside its grid");
    const cv::Point centre = inventory_cell_centre(grid, item.column, item.row) + item.shift;
    if (item.fish < 0) draw_other_item(frame, centre);
    else draw_fish_icon(frame, item.fish, centre - cv::Point(kFishIconSide / 2, kFishIconSide / 2));
  }
  draw_readout(frame, kPocketsReadout, inventory.pockets_readout);
  draw_readout(frame, kBackpackReadout, inventory.backpack_readout);
}

}  // namespace scene
