#include "core/fish_table.h"

namespace core {

const std::vector<FishSpecies>& fish_table() {
  static const std::vector<FishSpecies> table = {
      {"rudd", "Краснопірка", "Краснопёрка", {"краснопирка", "красноперка"}},
      {"herring",
       "Оселедець атлантичний",
       "Атлантическая сельдь",
       {"оселедецьатлантичний", "атлантичний", "атлантическаясельдь", "сельдь"}},
      {"gudgeon", "Пічкур", "Пескарь", {"пичкур", "пескарь"}},
      {"roach", "Плітка", "Плотва", {"плитка", "плотва"}},
  };
  return table;
}

const FishSpecies* find_fish(std::string_view id) {
  for (const FishSpecies& species : fish_table()) {
    if (species.id == id) return &species;
  }
  return nullptr;
}

bool is_fish_species(std::string_view id) { return find_fish(id) != nullptr; }

}  // namespace core
