#pragma once
// The window's colour themes: seven fixed palettes of twelve colours, their order on the settings
// page, their display names, and the lookup from a stored theme name to its palette.
#include <array>
#include <cstddef>
#include <string_view>

namespace gui::themes {

// The colour keys of every palette, in table order.
inline constexpr std::array<std::string_view, 12> KEYS{"accent",   "bg",       "card_top", "card_bottom",
                                                       "border",   "selected", "nav_from", "nav_to",
                                                       "nav_text", "muted",    "input",    "hint"};

// Twelve colours, each "#" and six upper-case hexadecimal digits, one per key of KEYS.
class Palette {
 public:
  constexpr explicit Palette(const std::array<std::string_view, KEYS.size()>& colours) : colours_(colours) {}

  // The colour of `key`; empty for a text that is not one of KEYS.
  constexpr std::string_view operator[](std::string_view key) const {
    for (std::size_t i = 0; i < KEYS.size(); ++i) {
      if (KEYS[i] == key) return colours_[i];
    }
    return {};
  }
  // The colour of the i-th key of KEYS.
  constexpr std::string_view at(std::size_t i) const { return colours_.at(i); }
  constexpr std::string_view accent() const { return colours_[0]; }

 private:
  std::array<std::string_view, KEYS.size()> colours_;
};

struct Theme {
  std::string_view name;
  Palette colours;
};

// Theme name to palette; names are compared exactly.
extern const std::array<Theme, 7> THEMES;

// The theme names in display order.
inline constexpr std::array<std::string_view, 7> ORDER{"green", "ocean", "purple", "red", "gold", "sunset", "ice"};

struct ThemeName {
  std::string_view theme;
  std::string_view uk;
  std::string_view ru;
};

// Display names of the themes in Ukrainian and Russian.
extern const std::array<ThemeName, 7> NAMES;

// The palette of `name`, or that of "green" for any name THEMES lacks (also an empty one or one in
// another letter case). The reference is the table's own palette.
const Palette& palette(std::string_view name);

// The display name of `theme` in `lang` ("uk" or "ru"); empty for an unknown theme or language.
std::string_view display_name(std::string_view lang, std::string_view theme);

}  // namespace gui::themes
