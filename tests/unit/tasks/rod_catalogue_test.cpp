#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.h"
#include "core/text.h"
#include "tasks/rod_catalogue.h"

namespace {

using core::Json;
using tasks::Part;

TEST(RodCatalogue, NamesUseTheGameCharacters) {
  std::size_t count = 0;
  for (const auto& items : tasks::CATALOG) {
    for (std::string_view name : items) {
      ++count;
      for (char32_t c : core::decode_utf8_lossy(name)) {
        const bool cyrillic = c >= 0x0400 && c <= 0x04FF;
        const bool allowed = cyrillic || c == U' ' || (c >= U'0' && c <= U'9') || c == 0x00AB || c == 0x00BB ||
                             c == 0x2116 || c == 0x2019;
        EXPECT_TRUE(allowed) << name << " holds U+" << std::hex << static_cast<unsigned>(c);
      }
    }
  }
  EXPECT_EQ(count, 27u);
  EXPECT_EQ(tasks::catalog_items(Part::reel)[0], "Котушка \u00AB\u0406ржаве в\u0456дро\u00BB");
  EXPECT_EQ(tasks::catalog_items(Part::hook)[7], "Гачок \u21162");
  EXPECT_EQ(tasks::catalog_items(Part::bait)[2], "Червон\u0456 черв\u2019яки");
  EXPECT_EQ(tasks::KNOWN_NUMBERS,
            (std::vector<std::string>{"25", "50", "250", "16", "14", "12", "10", "8", "6", "4", "2"}));
  EXPECT_EQ(tasks::part_label("ru", Part::hook), "Крючок");
  EXPECT_EQ(tasks::part_label("en", Part::hook), std::nullopt);
  for (const auto& stems : tasks::ALIASES) {
    for (std::string_view stem : stems) EXPECT_EQ(core::normalize(stem), stem);
  }
}

Json defaults() {
  return Json::parse(R"({"enabled":false,"reel":"Котушка «Голяк»","line":"Волосінь «Шнурок»",
    "sinker":"Грузило 25г","hook":"Гачок №12","bait":"Кукурудза","bait_any":false,
    "fallback_any":true,"replace":{"reel":true,"line":true,"sinker":true,"hook":true,"bait":true}})");
}

TEST(RodProfile, CompletesStoredValuesFromTheDefaults) {
  const std::string name80(80, 'x');
  struct Case {
    const char* what;
    Json stored;
    Json changes;  // the keys that differ from the defaults
  };
  const std::vector<Case> cases = {
      {"null", Json(), Json::object()},
      {"list", Json::array({1, 2}), Json::object()},
      {"empty map", Json::object(), Json::object()},
      {"stripped name", {{"reel", "\u00A0 Котушка «Змотай»\u3000\n"}}, {{"reel", "Котушка «Змотай»"}}},
      {"80 code points", {{"line", name80}}, {{"line", name80}}},
      {"80 Cyrillic code points",
       {{"line", std::string(80, 'x').replace(0, 1, "ж")}},
       {{"line", std::string(80, 'x').replace(0, 1, "ж")}}},
      {"81 code points", {{"line", name80 + "y"}}, Json::object()},
      {"blank", {{"sinker", " \u2003 "}}, Json::object()},
      {"empty", {{"sinker", ""}}, Json::object()},
      {"not text", {{"hook", 12}}, Json::object()},
      {"folds to nothing", {{"hook", "«»"}, {"bait", "ґ"}, {"reel", "é"}}, Json::object()},
      {"enabled true", {{"enabled", true}, {"bait_any", true}}, {{"enabled", true}, {"bait_any", true}}},
      {"enabled 1 or text", {{"enabled", 1}, {"bait_any", "true"}}, Json::object()},
      {"fallback null", {{"fallback_any", nullptr}}, {{"fallback_any", false}}},
      {"fallback false", {{"fallback_any", false}}, {{"fallback_any", false}}},
      {"fallback 1", {{"fallback_any", 1}}, {{"fallback_any", false}}},
      {"replace",
       {{"replace", {{"hook", false}, {"rod", true}, {"bait", 0}}}},
       {{"replace", {{"reel", true}, {"line", true}, {"sinker", true}, {"hook", false}, {"bait", false}}}}},
      {"replace not a map", {{"replace", Json::array({false})}}, Json::object()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json expected = defaults();
    for (const auto& [key, value] : c.changes.items()) expected[key] = value;
    const Json got = tasks::profile(c.stored).to_json();
    EXPECT_EQ(got.dump(), expected.dump());
  }
}

TEST(RodProfile, EachResultIsItsOwnCopy) {
  tasks::RodProfile first = tasks::profile(Json());
  first.items[0] = "changed";
  first.replace[0] = false;
  EXPECT_EQ(tasks::profile(Json()).to_json().dump(), defaults().dump());
}

TEST(ObservedNumbers, RepairsTheSignAndKeepsKnownTails) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"Гачок №112", {"12"}},
      {"Гачок №3", {"3"}},
      {"Грузило 7250г", {"250"}},
      {"n28", {"8"}},
      {"Гачок N212", {"12"}},
      {"Гачок nq8 і 16", {"8", "16"}},
      {"N2", {"2"}},
      {"1 77 1", {"1", "77", "1"}},
      {"Гачок \u0661\u0662", {"\u0661\u0662"}},  // other decimal digits are digits too
      {"без цифр", {}},
  };
  for (const auto& [text, numbers] : cases) {
    EXPECT_EQ(tasks::observed_numbers(text), numbers) << text;
  }
}

TEST(ItemMatches, DecidesByTokensNumbersAndSimilarity) {
  struct Case {
    const char* wanted;
    std::string observed;
    bool match;
  };
  const std::vector<Case> cases = {
      {"Гачок №12", "Гачок N212", true},
      {"Гачок №12", "Гачок №12", true},
      {"Гачок №2", "Гачок №12", false},
      {"Грузило 25г", "Грузило 250г", false},
      {"Грузило 250г", "Грузило 7250г", true},
      {"Котушка «Голяк»", "Катушка «Голяк»", true},
      {"Кукурудза", "Кукурузда", true},
      {"Хліб", "Хлеб", true},
      {"Хліб", "Хлеп", false},
      {"Червоні черв’яки", "Наживка: червияки", true},
      {"Хліб", "Кукурудза", false},
      {"«»", "anything", true},
      {"12", "Гачок №12", true},
      {"Котушка «Голяк»", "Волосінь «Шнурок»", false},
      {"Котушка «Голяк»", "Котушка «Голяк» " + std::string(300, 'x'), true},
      {"Котушка «Змотай»", "Котушка «Зм" + std::string(220, 'o'), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tasks::item_matches(c.wanted, c.observed), c.match) << c.wanted << " against " << c.observed;
  }
}

TEST(MissingParts, NamesThePartsOfTheFirstLineInPartOrder) {
  using Parts = std::vector<Part>;
  EXPECT_EQ(tasks::missing_parts("Гачок, котушка"), (Parts{Part::reel, Part::hook}));
  EXPECT_EQ(tasks::missing_parts("Котушка\nГачок"), (Parts{Part::reel}));
  EXPECT_EQ(tasks::missing_parts("Котушка\rГачок"), (Parts{Part::reel, Part::hook}));
  EXPECT_EQ(tasks::missing_parts("Грузило"), (Parts{Part::sinker}));
  EXPECT_EQ(tasks::missing_parts("НЕМАЄ: ЛЕСКА, НАЖИВКА"), (Parts{Part::line, Part::bait}));
  EXPECT_EQ(tasks::missing_parts(""), Parts{});
}

}  // namespace
