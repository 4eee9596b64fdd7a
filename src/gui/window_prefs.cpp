#include "gui/window_prefs.h"

namespace gui {

core::Json default_hotkey() { return core::Json{{"label", "Z"}, {"keys", core::Json::array({90})}}; }

bool valid_hotkey(const core::Json& binding) {
  const core::Json* keys = core::json_find(binding, "keys");
  if (keys == nullptr || !keys->is_array() || keys->empty()) return false;
  for (const core::Json& key : *keys) {
    if (!key.is_number_integer()) return false;
    const long long code = key.get<long long>();
    if (code < 1 || code > 254) return false;
  }
  return true;
}

WindowSettings read_window_settings(core::Json& prefs) {
  if (!prefs.is_object()) prefs = core::Json::object();
  WindowSettings settings;
  settings.lang = core::json_str(prefs, "language", "uk");
  if (settings.lang != "uk" && settings.lang != "ru") settings.lang = "uk";
  const core::Json* theme = core::json_find(prefs, "theme");
  settings.theme = theme != nullptr ? *theme : core::Json("green");
  const core::Json* hotkey = core::json_find(prefs, "hotkey");
  settings.hotkey = hotkey != nullptr && valid_hotkey(*hotkey) ? *hotkey : default_hotkey();

  const auto put_default = [&prefs](const char* key, core::Json value) {
    if (!prefs.contains(key)) prefs[key] = std::move(value);
  };
  put_default("fish_action", "keep");
  put_default("length", 3.0);
  put_default("lock_on", false);
  put_default("auto_cast", true);
  put_default("fish_size", "large");
  return settings;
}

std::string_view theme_name(const core::Json& theme) {
  return theme.is_string() ? std::string_view(theme.get_ref<const std::string&>()) : std::string_view();
}

}  // namespace gui
