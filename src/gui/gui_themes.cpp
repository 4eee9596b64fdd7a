#include "gui/gui_themes.h"

namespace gui::themes {

// Columns: accent, bg, card_top, card_bottom, border, selected, nav_from, nav_to, nav_text, muted,
// input, hint.
constexpr std::array<Theme, 7> THEMES{{
    {"green", Palette({"#00F578", "#050B10", "#0D1B22", "#071217", "#1D353A", "#0A2422", "#06402B", "#06221B",
                       "#9DFFD2", "#9CAEB7", "#07151B", "#081B1B"})},
    {"ocean", Palette({"#2EC5FF", "#040A14", "#0B1A2A", "#06101C", "#18324A", "#0A2236", "#0A3556", "#071C30",
                       "#A8E6FF", "#97ABC0", "#06111D", "#071827"})},
    {"purple", Palette({"#A45CFF", "#08060F", "#161127", "#0D0918", "#2B2346", "#1C1336", "#2E1757", "#170D2E",
                        "#DCC4FF", "#A99DBF", "#0E0A1A", "#140E24"})},
    {"red", Palette({"#FF4766", "#0D0608", "#1F0F14", "#13080B", "#3A1C23", "#2A0F16", "#4A1220", "#260A11", "#FFC2CD",
                     "#BBA0A6", "#15090C", "#1B0C10"})},
    {"gold", Palette({"#FFC23D", "#0B0904", "#1C170B", "#120E06", "#3A3016", "#271F0A", "#4A3A0E", "#251C07", "#FFE6A8",
                      "#B7AD93", "#140F06", "#19140A"})},
    {"sunset", Palette({"#FF7A59", "#0D0710", "#22111D", "#140A12", "#3E2033", "#2E1222", "#5A1F37", "#2B0F1D",
                        "#FFD0C2", "#BFA3AE", "#160B13", "#1C0E18"})},
    {"ice", Palette({"#7FF0FF", "#060B12", "#122030", "#0A141F", "#24384C", "#11283A", "#174260", "#0C2234", "#D4FAFF",
                     "#A3B5C4", "#091421", "#0C1A28"})},
}};

constexpr std::array<ThemeName, 7> NAMES{{
    {"green", "Смарагд", "Изумруд"},
    {"ocean", "Океан", "Океан"},
    {"purple", "Аметист", "Аметист"},
    {"red", "Рубін", "Рубин"},
    {"gold", "Золото", "Золото"},
    {"sunset", "Захід", "Закат"},
    {"ice", "Крига", "Лёд"},
}};

static_assert(THEMES.front().name == "green", "green is the fallback theme and heads the table");

const Palette& palette(std::string_view name) {
  for (const Theme& theme : THEMES) {
    if (theme.name == name) return theme.colours;
  }
  return THEMES.front().colours;
}

std::string_view display_name(std::string_view lang, std::string_view theme) {
  const bool uk = lang == "uk";
  if (!uk && lang != "ru") return {};
  for (const ThemeName& row : NAMES) {
    if (row.theme == theme) return uk ? row.uk : row.ru;
  }
  return {};
}

}  // namespace gui::themes
