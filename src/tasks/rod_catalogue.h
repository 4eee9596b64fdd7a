#pragma once
// The equipment vocabulary: the five rod parts, the game's item names per part, the part labels of
// both interface languages, the stems that name a part in recognised text and the default rod
// profile; and the text tests that compare what the game shows with it.
//
// Core only, so that the window and the bot link it without the engine. Every table is fixed at
// load and every function is pure: any thread may call them without a lock.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_fwd.h"

namespace tasks {

enum class Part : std::size_t { reel, line, sinker, hook, bait };

inline constexpr std::size_t PART_COUNT = 5;

// The part identifiers in their fixed order; profiles, replace maps and `missing_parts` keep it.
inline constexpr std::array<Part, PART_COUNT> PARTS = {Part::reel, Part::line, Part::sinker, Part::hook, Part::bait};

std::string_view part_name(Part part);
std::optional<Part> part_from_name(std::string_view name);

// The game's own item names per part, in the game's order (27 in all).
extern const std::array<std::vector<std::string_view>, PART_COUNT> CATALOG;
const std::vector<std::string_view>& catalog_items(Part part);

// Display labels per interface language, indexed by part.
struct PartLabels {
  std::string_view lang;
  std::array<std::string_view, PART_COUNT> labels;
};
extern const std::array<PartLabels, 2> LABELS;
// The label of `part` in `lang` ("uk" or "ru"); std::nullopt for another language.
std::optional<std::string_view> part_label(std::string_view lang, Part part);

// Folded stems by which a part is named in recognised text, indexed by part.
extern const std::array<std::array<std::string_view, 2>, PART_COUNT> ALIASES;

// Every maximal digit run of a catalogue name, as text.
extern const std::vector<std::string> KNOWN_NUMBERS;

struct RodDefaults {
  bool enabled;
  std::array<std::string_view, PART_COUNT> items;
  bool bait_any;
  bool fallback_any;
};
extern const RodDefaults DEFAULT;

// A complete rod profile.
struct RodProfile {
  bool enabled = DEFAULT.enabled;
  std::array<std::string, PART_COUNT> items;
  bool bait_any = DEFAULT.bait_any;
  bool fallback_any = DEFAULT.fallback_any;
  std::array<bool, PART_COUNT> replace{true, true, true, true, true};

  RodProfile();
  const std::string& item(Part part) const { return items[static_cast<std::size_t>(part)]; }
  bool may_replace(Part part) const { return replace[static_cast<std::size_t>(part)]; }
  // "enabled", the five items in part order, "bait_any", "fallback_any", "replace".
  core::Json to_json() const;
};

// The stored profile completed value by value from the defaults; anything that is not an object
// gives the defaults.
RodProfile profile(const core::Json& stored);

// The catalogue numbers read from recognised text, in order (see the .cpp for the repairs).
std::vector<std::string> observed_numbers(std::string_view observed);

// True when the recognised text `observed` shows the item `wanted`.
bool item_matches(std::string_view wanted, std::string_view observed);

// The parts named in the first line of the game's missing-parts message, in part order.
std::vector<Part> missing_parts(std::string_view text);

}  // namespace tasks
