#include "gui/window_prefs.h"

#include <gtest/gtest.h>

namespace gui {
namespace {

TEST(WindowPrefs, EmptyStoreGetsExactlyTheDefaults) {
  core::Json prefs = core::Json::object();
  const WindowSettings settings = read_window_settings(prefs);
  EXPECT_EQ(settings.lang, "uk");
  EXPECT_EQ(settings.theme, "green");
  EXPECT_EQ(settings.hotkey, default_hotkey());
  const core::Json expected = core::Json::parse(
      R"({"fish_action": "keep", "length": 3.0, "lock_on": false, "auto_cast": true, "fish_size": "large"})");
  EXPECT_EQ(prefs, expected);
  EXPECT_TRUE(prefs["length"].is_number_float());
  EXPECT_EQ(prefs.begin().key(), "fish_action");

  core::Json not_a_map = core::Json::array({1});
  read_window_settings(not_a_map);
  EXPECT_EQ(not_a_map, expected);
}

TEST(WindowPrefs, StoredValuesAreKeptLanguageChecked) {
  core::Json prefs = core::Json::parse(
      R"({"language": "ru", "theme": "Purple", "fish_action": "release", "length": 5.5, "extra": [1]})");
  const WindowSettings settings = read_window_settings(prefs);
  EXPECT_EQ(settings.lang, "ru");
  EXPECT_EQ(settings.theme, "Purple");
  EXPECT_EQ(prefs["fish_action"], "release");
  EXPECT_EQ(prefs["length"], 5.5);
  EXPECT_EQ(prefs["extra"], core::Json::array({1}));
  EXPECT_EQ(prefs["language"], "ru");  // the fields go back through save, not here

  for (const char* stored : {R"({"language": "en"})", R"({"language": 1})", R"({"language": "UK"})"}) {
    core::Json other = core::Json::parse(stored);
    EXPECT_EQ(read_window_settings(other).lang, "uk") << stored;
  }
}

// A stored theme is kept whatever it holds, so that saving writes it back unchanged; a value that
// is no text names no theme and so draws with the fallback palette.
TEST(WindowPrefs, AStoredThemeIsKeptEvenWhenItIsNoText) {
  for (const char* stored : {R"("ocean")", R"("")", "5", "null", "[1]"}) {
    core::Json prefs = core::Json::object();
    prefs["theme"] = core::Json::parse(stored);
    const WindowSettings settings = read_window_settings(prefs);
    EXPECT_EQ(settings.theme, core::Json::parse(stored)) << stored;
    EXPECT_EQ(prefs["theme"], core::Json::parse(stored)) << stored;
  }
  EXPECT_EQ(theme_name(core::Json("ocean")), "ocean");
  EXPECT_EQ(theme_name(core::Json(5)), "");
}

TEST(WindowPrefs, HotkeyBindingsOutsideTheRulesGiveZ) {
  struct Case {
    const char* stored;
    bool kept;
  };
  for (const Case& c : {
           Case{R"({"label": "Ctrl + F6", "keys": [17, 117]})", true},
           Case{R"({"label": "Z", "keys": [254]})", true},
           Case{R"({"label": "Z", "keys": [90, 90, 90, 90]})", true},
           Case{R"({"keys": [88]})", true},
           Case{R"({"label": "Z", "keys": []})", false},
           Case{R"({"label": "Z", "keys": [17, 300]})", false},
           Case{R"({"label": "Z", "keys": [90.0]})", false},
           Case{R"({"label": "Z", "keys": [true]})", false},
           Case{R"({"label": "Z", "keys": [0]})", false},
           Case{R"({"label": "Z", "keys": "90"})", false},
           Case{R"({"label": "Z"})", false},
           Case{R"([90])", false},
       }) {
    core::Json prefs = core::Json::object();
    prefs["hotkey"] = core::Json::parse(c.stored);
    const core::Json hotkey = read_window_settings(prefs).hotkey;
    EXPECT_EQ(hotkey, c.kept ? core::Json::parse(c.stored) : default_hotkey()) << c.stored;
  }
}

}  // namespace
}  // namespace gui
