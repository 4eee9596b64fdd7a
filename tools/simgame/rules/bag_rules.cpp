#include "rules/bag_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/json.h"

namespace simgame {
namespace {

constexpr int kFree = -2;
constexpr int kOtherItem = -1;
constexpr double kOtherItemKg = 0.4;
constexpr double kPocketsLimit = 40.0;
constexpr double kBackpackLimit = 25.0;
constexpr int kCellHalf = 22;  // a cell's inside reaches this far from its centre

// The cell of `grid` whose inside holds `where`; column -1 when none.
std::pair<int, int> cell_of(const scene::InventoryGrid& grid, cv::Point2d where) {
  const double fx = (where.x - grid.first.x) / scene::kCellPitch;
  const double fy = (where.y - grid.first.y) / scene::kCellPitch;
  const int column = static_cast<int>(std::lround(fx));
  const int row = static_cast<int>(std::lround(fy));
  if (column < 0 || column >= grid.columns || row < 0 || row >= grid.rows) return {-1, -1};
  const cv::Point c = scene::inventory_cell_centre(grid, column, row);
  if (std::fabs(where.x - c.x) > kCellHalf || std::fabs(where.y - c.y) > kCellHalf) return {-1, -1};
  return {column, row};
}

std::string readout(double used, double limit) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f/%.0f", used, limit);
  return text;
}

core::Json cell_json(int column, int row) { return {column, row}; }

}  // namespace

BagRules::BagRules(const BagSettings& settings)
    : settings_(settings),
      pockets_(static_cast<std::size_t>(kPocketRows * scene::kPocketsGrid.columns)),
      backpack_(static_cast<std::size_t>(scene::kBackpackGrid.columns * scene::kBackpackGrid.rows), kOtherItem),
      backpack_kg_(backpack_.size(), kOtherItemKg) {
  const int free = std::clamp(settings.backpack_free, 0, static_cast<int>(backpack_.size()));
  for (std::size_t i = backpack_.size() - static_cast<std::size_t>(free); i < backpack_.size(); ++i) {
    backpack_[i] = kFree;
    backpack_kg_[i] = 0.0;
  }
}

bool BagRules::keep(int icon, double kg) {
  const auto slot = std::find_if(pockets_.begin(), pockets_.end(), [](const auto& f) { return !f.has_value(); });
  if (slot == pockets_.end()) return false;
  *slot = Fish{icon, kg};
  return true;
}

int BagRules::pocket_fish() const {
  return static_cast<int>(std::count_if(pockets_.begin(), pockets_.end(), [](const auto& f) { return f.has_value(); }));
}

bool BagRules::full() const { return settings_.full_at > 0 && pocket_fish() >= settings_.full_at; }

void BagRules::toggle_screen(const GameEvents& events) {
  open_ = !open_;
  dragging_ = {};
  events("inventory", {{"open", open_}});
}

void BagRules::stow(const GameEvents& events) {
  if (stowed_) return;
  stowed_ = true;
  events("rod_stowed", core::Json::object());
}

void BagRules::take_rod(const GameEvents& events) {
  if (!stowed_) return;
  stowed_ = false;
  events("rod_taken", core::Json::object());
}

BagRules::Cell BagRules::pocket_at(cv::Point2d where) const {
  const auto [column, row] = cell_of(scene::kPocketsGrid, where);
  if (column < 0) return {};
  return {column, row + scroll_};
}

BagRules::Cell BagRules::backpack_at(cv::Point2d where) const {
  const auto [column, row] = cell_of(scene::kBackpackGrid, where);
  return {column, row};
}

void BagRules::move(Cell from, Cell to, const char* how, const GameEvents& events) {
  std::optional<Fish>& fish = pocket(from);
  const std::size_t target = static_cast<std::size_t>(to.row * scene::kBackpackGrid.columns + to.column);
  backpack_[target] = fish->icon;
  backpack_kg_[target] = fish->kg;
  fish.reset();
  events("bag_move", {{"from", cell_json(from.column, from.row)}, {"to", cell_json(to.column, to.row)}, {"how", how}});
}

void BagRules::left_button(bool down, cv::Point2d where, bool ctrl, const GameEvents& events) {
  if (!open_) return;
  if (down) {
    dragging_ = {};
    const Cell from = pocket_at(where);
    if (!from.valid() || !pocket(from)) return;
    if (!ctrl) {
      dragging_ = from;
      return;
    }
    const auto free = std::find(backpack_.begin(), backpack_.end(), kFree);
    if (free == backpack_.end()) return;
    const int index = static_cast<int>(free - backpack_.begin());
    move(from, {index % scene::kBackpackGrid.columns, index / scene::kBackpackGrid.columns}, "ctrl_click", events);
    return;
  }
  const Cell from = dragging_;
  dragging_ = {};
  if (!from.valid() || !pocket(from)) return;
  const Cell to = backpack_at(where);
  if (!to.valid() || backpack_[static_cast<std::size_t>(to.row * scene::kBackpackGrid.columns + to.column)] != kFree)
    return;
  move(from, to, "drag", events);
}

void BagRules::wheel(int steps, cv::Point2d where, const GameEvents& events) {
  if (!open_ || cell_of(scene::kPocketsGrid, where).first < 0) return;
  const int scroll = std::clamp(scroll_ + steps, 0, kPocketRows - scene::kPocketsGrid.rows);
  if (scroll == scroll_) return;
  scroll_ = scroll;
  events("bag_scroll", {{"row", scroll_}});
}

scene::Inventory BagRules::screen() const {
  scene::Inventory inv;
  double pockets_kg = 0.0, backpack_kg = 0.0;
  const int columns = scene::kPocketsGrid.columns;
  for (std::size_t i = 0; i < pockets_.size(); ++i) {
    if (!pockets_[i]) continue;
    pockets_kg += pockets_[i]->kg;
    const int row = static_cast<int>(i) / columns - scroll_;
    if (row < 0 || row >= scene::kPocketsGrid.rows) continue;
    inv.items.push_back(
        {scene::InventoryPlace::pockets, static_cast<int>(i) % columns, row, pockets_[i]->icon, {0, 0}});
  }
  for (std::size_t i = 0; i < backpack_.size(); ++i) {
    backpack_kg += backpack_kg_[i];
    if (backpack_[i] == kFree) continue;
    const int index = static_cast<int>(i);
    inv.items.push_back({scene::InventoryPlace::backpack,
                         index % scene::kBackpackGrid.columns,
                         index / scene::kBackpackGrid.columns,
                         backpack_[i],
                         {0, 0}});
  }
  inv.pockets_readout = readout(pockets_kg, kPocketsLimit);
  inv.backpack_readout = readout(backpack_kg, kBackpackLimit);
  return inv;
}

}  // namespace simgame
