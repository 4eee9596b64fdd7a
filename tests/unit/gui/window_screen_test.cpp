// The main window in every page, language and theme, and with an update ready, written to
// <build>/screens/window-*.png for review.
#include <gtest/gtest.h>

#include <string>

#include <QImage>
#include <QPushButton>

#include "gui/gui_themes.h"
#include "gui/update_controller.h"
#include "gui/window_style.h"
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
  window.update_controller->edit_state().ready = core::Json{{"file", "update.exe"}};
  window.render();
  shoot(window, "window-update-ready");
}

// A locked choice must not look like one that can be clicked: in every theme a disabled selected
// button draws differently from the enabled one.
TEST(Screens, DisabledSelectedButtonsLookLockedInEveryTheme) {
  for (std::string_view theme : themes::ORDER) {
    SCOPED_TRACE(std::string(theme));
    QWidget holder;
    holder.setStyleSheet(stylesheet(themes::palette(theme)));
    auto* enabled = new QPushButton(QStringLiteral("Велика"), &holder);
    auto* locked = new QPushButton(QStringLiteral("Велика"), &holder);
    for (QPushButton* button : {enabled, locked}) {
      button->setProperty("kind", QStringLiteral("selected"));
      button->setFixedSize(120, 34);
    }
    locked->move(130, 0);
    locked->setEnabled(false);
    holder.resize(250, 34);
    holder.ensurePolished();
    const QImage on = enabled->grab().toImage();
    const QImage off = locked->grab().toImage();
    EXPECT_NE(on, off);
    test_support::save_drawn_screen(holder, QStringLiteral("selected-enabled-and-locked-%1").arg(QLatin1StringView(theme)));
  }
}

}  // namespace
}  // namespace gui
