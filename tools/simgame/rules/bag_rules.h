#pragma once
// The bag: kept fish fill the pockets grid from its first cell; "i" opens and closes the inventory
// screen ("inventory" {"open"}); there a Ctrl+click on a pocket fish moves it to the first free
// backpack cell and a drag moves it to the free backpack cell it is dropped on ("bag_move" {"from",
// "to", "how"}); the wheel over the pockets scrolls them by a row a step ("bag_scroll" {"row"}).
// "x" stows the rod ("rod_stowed") and "5" takes it again ("rod_taken"); no cast meanwhile.
#include <optional>
#include <vector>

#include <opencv2/core/types.hpp>

#include "rules/chore_events.h"
#include "rules/chore_settings.h"
#include "scene/inventory.h"

namespace simgame {

class BagRules {
 public:
  // The pockets hold this many rows of fish; the screen shows kPocketsGrid.rows of them at a time.
  static constexpr int kPocketRows = 24;

  explicit BagRules(const BagSettings& settings);

  // A kept fish of picture `icon` weighing `kg`; false when the pockets are full.
  bool keep(int icon, double kg);
  // The result dialog shows the full band.
  bool full() const;
  int pocket_fish() const;

  void toggle_screen(const GameEvents& events);
  bool screen_open() const { return open_; }
  void stow(const GameEvents& events);
  void take_rod(const GameEvents& events);
  bool rod_stowed() const { return stowed_; }

  // The left button at `where` (reference coordinates) while the screen is open.
  void left_button(bool down, cv::Point2d where, bool ctrl, const GameEvents& events);
  // Wheel steps (positive: towards the user, scrolling down) at `where` while the screen is open.
  void wheel(int steps, cv::Point2d where, const GameEvents& events);

  scene::Inventory screen() const;

 private:
  struct Cell {
    int column = -1, row = -1;
    bool valid() const { return column >= 0; }
  };
  struct Fish {
    int icon;
    double kg;
  };
  // The pocket cell (scrolled row) or backpack cell under `where`; invalid when none.
  Cell pocket_at(cv::Point2d where) const;
  Cell backpack_at(cv::Point2d where) const;
  std::optional<Fish>& pocket(Cell c) { return pockets_[c.row * scene::kPocketsGrid.columns + c.column]; }
  void move(Cell from, Cell to, const char* how, const GameEvents& events);

  BagSettings settings_;
  std::vector<std::optional<Fish>> pockets_;  // kPocketRows rows of kPocketsGrid.columns
  std::vector<int> backpack_;                 // per cell: -2 free, -1 another item, else a fish icon
  std::vector<double> backpack_kg_;
  int scroll_ = 0;
  bool open_ = false;
  bool stowed_ = false;
  Cell dragging_;
};

}  // namespace simgame
