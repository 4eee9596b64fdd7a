#include "rules/rod_menu_rules.h"

#include <algorithm>

#include "core/json.h"
#include "rules/game_names.h"

namespace simgame {
namespace {

constexpr int kListBottom = 1050;  // list rows end above this row
const cv::Point kNoShift{0, 0};

bool contains(const cv::Rect& r, cv::Point2d p) {
  return p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height;
}

}  // namespace

RodMenuRules::RodMenuRules(const RodSettings& settings)
    : stock_(settings.stock), trash_rows_(std::max(0, settings.trash_rows)) {}

std::string RodMenuRules::missing_message(const RodRules& rod) {
  std::string text;
  for (std::size_t i = 0; i < kPartWords.size(); ++i) {
    if (rod.fitted(i)) continue;
    text += text.empty() ? std::string(kMissingPartsOpening) : std::string(", ");
    text += kPartWords[i];
  }
  return text;
}

void RodMenuRules::open(const RodRules& rod, const GameEvents& events) {
  if (open_) return;
  open_ = true;
  list_.reset();
  events("menu", {{"open", true}, {"missing", rod.missing()}});
}

void RodMenuRules::close(const GameEvents& events) {
  if (!open_) return;
  open_ = false;
  list_.reset();
  events("menu", {{"open", false}});
}

int RodMenuRules::rows() const { return list_ ? static_cast<int>(stock_[*list_].size()) + trash_rows_ : 0; }

int RodMenuRules::visible_rows() const {
  if (!list_) return 0;
  int n = 0;
  while (scene::rod_row_rect(static_cast<int>(*list_), kNoShift, n).br().y <= kListBottom) ++n;
  return n;
}

std::optional<int> RodMenuRules::row_at(cv::Point2d where) const {
  if (!open_ || !list_) return std::nullopt;
  for (int r = 0; r < visible_rows() && scroll_ + r < rows(); ++r)
    if (contains(scene::rod_row_rect(static_cast<int>(*list_), kNoShift, r), where)) return scroll_ + r;
  return std::nullopt;
}

void RodMenuRules::press(cv::Point2d where, RodRules& rod, const GameEvents& events) {
  if (!open_) return;
  if (const std::optional<int> row = row_at(where)) {
    std::vector<std::string>& items = stock_[*list_];
    if (*row >= static_cast<int>(items.size())) return;  // a junk row equips nothing
    const std::string item = items[static_cast<std::size_t>(*row)];
    items.erase(items.begin() + *row);
    rod.fit(*list_);
    events("equip", {{"part", RodRules::kParts[*list_]}, {"item", item}});
    list_.reset();
    return;
  }
  for (std::size_t part = 0; part < RodRules::kParts.size(); ++part) {
    if (!contains(scene::rod_slot_rect(static_cast<int>(part), kNoShift), where)) continue;
    list_ = part;
    scroll_ = 0;
    events("menu", {{"list", RodRules::kParts[part]}, {"stock", static_cast<int>(stock_[part].size())}});
    return;
  }
}

void RodMenuRules::wheel(int steps) {
  if (!open_ || !list_) return;
  scroll_ = std::clamp(scroll_ + steps, 0, std::max(0, rows() - visible_rows()));
}

scene::RodMenu RodMenuRules::screen(const RodRules& rod) const {
  scene::RodMenu menu;
  menu.missing = !rod.complete();
  menu.message = missing_message(rod);
  for (std::size_t i = 0; i < menu.slots.size(); ++i)
    menu.slots[i] = rod.fitted(i) ? scene::RodSlotLook::item : scene::RodSlotLook::empty;
  if (!list_) return menu;
  scene::RodItemList list;
  list.slot = static_cast<int>(*list_);
  list.scroll = scroll_;
  const std::vector<std::string> pictured = scene::pictured_baits();
  for (const std::string& item : stock_[*list_]) {
    const bool has_picture = *list_ == 4 && std::find(pictured.begin(), pictured.end(), item) != pictured.end();
    list.rows.push_back({false, has_picture ? item : std::string()});
  }
  for (int i = 0; i < trash_rows_; ++i) list.rows.push_back({true, {}});
  menu.list = std::move(list);
  return menu;
}

cv::Point RodMenuRules::tooltip_place(std::size_t part) {
  const cv::Rect slot = scene::rod_slot_rect(static_cast<int>(part), kNoShift);
  return {std::max(0, slot.x - 540), slot.y + 170};
}

std::optional<scene::RodTooltip> RodMenuRules::tooltip() const {
  const std::optional<int> row = row_at(cursor_);
  if (!row || *row >= static_cast<int>(stock_[*list_].size())) return std::nullopt;
  return scene::RodTooltip{stock_[*list_][static_cast<std::size_t>(*row)], tooltip_place(*list_)};
}

}  // namespace simgame
