#pragma once
// The game's own names: the fish it lets the player catch and the messages it writes when a fish
// gets away or the line breaks. They are kept here, apart from the product's tables, so that a
// wrong letter on either side shows in the tests.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace simgame {

struct Species {
  std::string_view id;    // the identifier the worker reports
  std::string_view name;  // the Ukrainian name the game writes in the catch title
  int icon;               // index into scene::kFishIconKeys
  double kg_min;
  double kg_max;
};

inline constexpr std::array<Species, 4> kCatchTable{{
    {"rudd", "Краснопірка", 1, 0.08, 0.9},
    {"herring", "Оселедець атлантичний", 0, 0.2, 1.6},
    {"gudgeon", "Пічкур", 3, 0.02, 0.25},
    {"roach", "Плітка", 2, 0.05, 1.2},
}};

// The six loss messages in the order the game takes them: the fish came off, the line broke and
// the fish escaped, each in Ukrainian and then in Russian.
inline constexpr std::array<std::string_view, 6> kLossMessages{
    "Риба зірвалася", "Рыба сорвалась", "Волосінь обірвалася", "Леска оборвалась", "Риба втекла", "Рыба ускользнула"};

// The rod's parts as the missing-parts message names them, in the order reel, line, sinker, hook,
// bait, and the message's opening words.
inline constexpr std::array<std::string_view, 5> kPartWords{"котушка", "волосінь", "грузило", "гачок", "наживка"};
inline constexpr std::string_view kMissingPartsOpening = "Не вистачає: ";

// The stock the equipment menu lists when the command line names none: per part, other items come
// before the ones a default rod wants, and there are hooks and baits to spare.
inline std::array<std::vector<std::string>, 5> default_rod_stock() {
  return {{{"Котушка «Змотай»", "Котушка «Голяк»"},
           {"Волосінь «Ставок»", "Волосінь «Шнурок»"},
           {"Грузило 50г", "Грузило 25г"},
           {"Гачок №6", "Гачок №12", "Гачок №12", "Гачок №12"},
           {"Хліб", "Кукурудза", "Кукурудза", "Червоні черв’яки"}}};
}

}  // namespace simgame
