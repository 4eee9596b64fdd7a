#pragma once
// The window's reading of the stored preferences: the language, theme and start/stop hotkey it
// keeps in fields, and the defaults it writes into the map where a key is absent.
#include <string>
#include <string_view>

#include "core/json.h"

namespace gui {

struct WindowSettings {
  std::string lang;   // "uk" or "ru"
  core::Json theme;   // as stored, whatever it is; not checked against the theme table
  core::Json hotkey;  // {"label": ..., "keys": [...]}
};

// {"label": "Z", "keys": [90]}, a fresh copy at every call.
core::Json default_hotkey();

// True when `binding` is a map whose "keys" is a non-empty list of integers from 1 to 254 (a float
// or a boolean is no integer; repeats and any length pass; the label is not looked at).
bool valid_hotkey(const core::Json& binding);

// Reads the fields from `prefs`: a language other than "uk" and "ru" gives "uk", a missing theme
// "green" (a present one is kept as it is), a missing or invalid hotkey the default. Then writes, only where absent and in this
// order, "fish_action" "keep", "length" 3.0, "lock_on" false, "auto_cast" true, "fish_size" "large".
// A `prefs` that is not a map is taken as an empty map.
WindowSettings read_window_settings(core::Json& prefs);

// The theme name to look up: the stored text, or an empty name (which no theme has, so the
// lookup falls back) for a value that is no text.
std::string_view theme_name(const core::Json& theme);

}  // namespace gui
