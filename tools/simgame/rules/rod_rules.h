#pragma once
// The rod's wear: the five parts (reel, line, sinker, hook, bait) start fitted; every cast uses one
// bait and the last one leaves the bait missing, a forced loss takes the hook, and the line snaps
// at a given loss ("part_lost" {"part", "why"}). While a part is missing the ready stage shows the
// warning that the rod is not assembled instead of the cast prompt, and a press there casts
// nothing ("cast_refused" {"reason": "rod_missing", "missing"}).
#include <array>
#include <string>
#include <vector>

#include "rules/chore_events.h"
#include "rules/chore_settings.h"

namespace simgame {

class RodRules {
 public:
  // The parts in the order the game lists them.
  static constexpr std::array<const char*, 5> kParts{"reel", "line", "sinker", "hook", "bait"};

  explicit RodRules(const RodSettings& settings);

  // A cast was made (good or not).
  void cast(const GameEvents& events);
  // A hooked fish got away; `forced`: the game made it get away.
  void fish_lost(bool forced, const GameEvents& events);

  // An item was equipped on part `part` (an index into kParts); a bait brings the settings' baits.
  void fit(std::size_t part);

  bool complete() const;
  bool fitted(std::size_t part) const { return fitted_[part]; }
  std::vector<std::string> missing() const;
  int bait() const { return bait_; }
  // A press at the ready stage: true (and "cast_refused") when a missing part stops the cast.
  bool refuse_cast(const GameEvents& events) const;

 private:
  void lose(std::size_t part, const char* why, const GameEvents& events);

  RodSettings settings_;
  std::array<bool, 5> fitted_{true, true, true, true, true};
  int bait_;
  int losses_ = 0;
};

}  // namespace simgame
