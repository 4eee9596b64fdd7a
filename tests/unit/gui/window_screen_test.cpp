// The main window in every page, language and theme, and with an update ready, written to
// <build>/screens/window-*.png for review.
#include <gtest/gtest.h>

#include <string>

#include <QImage>

#include "gui/gui_themes.h"
#include "support/save_screen.h"
#include "support/window_fixture.h"

namespace gui {
namespace {

void shoot(OrlimWindow& window, const std::string& name) {
  test_support::save_drawn_screen(window, QString::fromStdString(name));
}

TEST(Screens, WindowPagesInBothLanguages) {
  test_support::WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  for (const char* lang : {"uk", "ru"}) {
    window.set_language(lang);
    for (const char* page : {"main", "rod", "trap", "telegram", "settings", "stats", "guide"}) {
      window.navigate(page);
      shoot(window, std::string("window-") + page + "-" + lang);
    }
  }
}

TEST(Screens, WindowInEveryThemeAndWithAnUpdateReady) {
  test_support::WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  for (std::string_view theme : themes::ORDER) {
    window.set_theme(std::string(theme));
    shoot(window, "window-theme-" + std::string(theme));
  }
  window.set_theme("green");
  window.update_ready = core::Json{{"file", "update.exe"}};
  window.render();
  shoot(window, "window-update-ready");
}

}  // namespace
}  // namespace gui
