#include "rules/rod_rules.h"

#include <algorithm>

#include "core/json.h"

namespace simgame {
namespace {
constexpr std::size_t kLine = 1, kHook = 3, kBait = 4;
}

RodRules::RodRules(const RodSettings& settings) : settings_(settings), bait_(settings.bait) {
  if (bait_ <= 0) fitted_[kBait] = false;
}

void RodRules::lose(std::size_t part, const char* why, const GameEvents& events) {
  if (!fitted_[part]) return;
  fitted_[part] = false;
  events("part_lost", {{"part", kParts[part]}, {"why", why}});
}

void RodRules::cast(const GameEvents& events) {
  if (!fitted_[kBait]) return;
  if (--bait_ <= 0) lose(kBait, "used", events);
}

void RodRules::fish_lost(bool forced, const GameEvents& events) {
  ++losses_;
  if (forced) lose(kHook, "forced_loss", events);
  if (settings_.line_snaps_at > 0 && losses_ == settings_.line_snaps_at) lose(kLine, "snapped", events);
}

void RodRules::fit(std::size_t part) {
  fitted_[part] = true;
  if (part == kBait) bait_ = std::max(1, settings_.bait);
}

bool RodRules::complete() const {
  for (bool fitted : fitted_)
    if (!fitted) return false;
  return true;
}

std::vector<std::string> RodRules::missing() const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < kParts.size(); ++i)
    if (!fitted_[i]) out.emplace_back(kParts[i]);
  return out;
}

bool RodRules::refuse_cast(const GameEvents& events) const {
  if (complete()) return false;
  events("cast_refused", {{"reason", "rod_missing"}, {"missing", missing()}});
  return true;
}

}  // namespace simgame
