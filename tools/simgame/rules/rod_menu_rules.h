#pragma once
// The rod's equipment menu: "g" opens it (the bottom strip says whether the rod is ready and names
// the missing parts; the slots show their item or the empty icon), a click on a slot opens that
// part's list (the stock rows with their pictures, then the junk rows), the wheel scrolls the list,
// the pointer over a row shows the item's name in a tooltip at a place fixed by the slot, a click on
// a stock row equips that item, and Escape closes the menu. Log: "menu", "equip" {"part", "item"}.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core/types.hpp>

#include "rules/chore_events.h"
#include "rules/chore_settings.h"
#include "rules/rod_rules.h"
#include "scene/rod_screens.h"

namespace simgame {

class RodMenuRules {
 public:
  explicit RodMenuRules(const RodSettings& settings);

  void open(const RodRules& rod, const GameEvents& events);
  void close(const GameEvents& events);
  // A left press while the menu is open: a slot opens its list, a stock row equips its item.
  void press(cv::Point2d where, RodRules& rod, const GameEvents& events);
  void pointer(cv::Point2d where) { cursor_ = where; }
  // Wheel steps over the open list (positive: down the list).
  void wheel(int steps);

  bool is_open() const { return open_; }
  scene::RodMenu screen(const RodRules& rod) const;
  std::optional<scene::RodTooltip> tooltip() const;
  const std::vector<std::string>& stock(std::size_t part) const { return stock_[part]; }

  // Where the tooltip of an item in the list of part `part` starts: left of the list and below
  // every slot, whichever row is hovered.
  static cv::Point tooltip_place(std::size_t part);
  // "Не вистачає: гачок, наживка" for the missing parts; empty when none is missing.
  static std::string missing_message(const RodRules& rod);

 private:
  int rows() const;  // stock and junk rows of the open list
  int visible_rows() const;
  std::optional<int> row_at(cv::Point2d where) const;  // list row index under `where`

  std::array<std::vector<std::string>, 5> stock_;
  int trash_rows_;
  bool open_ = false;
  std::optional<std::size_t> list_;
  int scroll_ = 0;
  cv::Point2d cursor_{-1.0, -1.0};
};

}  // namespace simgame
