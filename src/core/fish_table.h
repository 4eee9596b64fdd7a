#pragma once
// The species the program knows: identifier, display names and the alias spellings used to match
// recognised catch titles. One table for statistics, trophies, screen text and the bot.
#include <string>
#include <string_view>
#include <vector>

namespace core {

struct FishSpecies {
  std::string id;                    // value of a catch's "species" field
  std::string name_uk;               // Ukrainian display name
  std::string name_ru;               // Russian display name
  std::vector<std::string> aliases;  // lower-case, normalised spellings; order decides ties
};

// Every species in table order (the order decides ties when titles are matched and the order of
// the trophies page). Built once, never changed.
const std::vector<FishSpecies>& fish_table();

// The row of `id`, or nullptr when the table has no such species.
const FishSpecies* find_fish(std::string_view id);

// True when `id` is a species identifier of the table.
bool is_fish_species(std::string_view id);

}  // namespace core
