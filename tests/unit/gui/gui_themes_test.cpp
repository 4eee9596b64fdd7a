#include "gui/gui_themes.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <string_view>

namespace gui::themes {
namespace {

TEST(Themes, AnyNameOutsideTheTableGivesGreensOwnPalette) {
  const Palette& green = palette("green");
  EXPECT_EQ(green.accent(), "#00F578");
  for (std::string_view name : {"Green", "GREEN", "blue", "", "green ", "ocean\n"}) {
    EXPECT_EQ(&palette(name), &green) << "'" << name << "'";
  }
  EXPECT_EQ(palette("ocean").accent(), "#2EC5FF");
  EXPECT_EQ(palette("ice")["hint"], "#0C1A28");
}

TEST(Themes, EveryPaletteHasTwelveUpperCaseHexColours) {
  const std::regex colour("#[0-9A-F]{6}");
  for (const Theme& theme : THEMES) {
    for (std::string_view key : KEYS) {
      const std::string value(theme.colours[key]);
      EXPECT_TRUE(std::regex_match(value, colour)) << theme.name << " " << key << " " << value;
    }
    EXPECT_EQ(theme.colours["no_such_key"], "");
  }
  EXPECT_EQ(std::set<std::string_view>(KEYS.begin(), KEYS.end()).size(), 12u);
}

TEST(Themes, OrderAndNamesCoverExactlyTheSevenThemes) {
  std::set<std::string_view> themes;
  for (const Theme& theme : THEMES) themes.insert(theme.name);
  ASSERT_EQ(themes.size(), 7u);
  EXPECT_EQ(std::set<std::string_view>(ORDER.begin(), ORDER.end()), themes);
  std::set<std::string_view> named;
  for (const ThemeName& row : NAMES) {
    named.insert(row.theme);
    EXPECT_FALSE(display_name("uk", row.theme).empty()) << row.theme;
    EXPECT_FALSE(display_name("ru", row.theme).empty()) << row.theme;
  }
  EXPECT_EQ(named, themes);
}

TEST(Themes, DisplayNamesByLanguage) {
  struct Case {
    std::string_view lang, theme, name;
  };
  for (const Case& c : {Case{"uk", "ice", "Крига"}, Case{"ru", "ice", "Лёд"}, Case{"uk", "green", "Смарагд"},
                        Case{"ru", "sunset", "Закат"}, Case{"en", "ice", ""}, Case{"uk", "Ice", ""}}) {
    EXPECT_EQ(display_name(c.lang, c.theme), c.name) << c.lang << " " << c.theme;
  }
}

}  // namespace
}  // namespace gui::themes
