// Themes and icons across the whole window: a live theme switch on every sidebar page, the fallback
// of an unknown stored theme, and the icon names the pages ask for.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QRect>
#include <QWidget>

#include "core/json.h"
#include "gui/equipment_picker.h"
#include "gui/gui_themes.h"
#include "gui/orlim_icons.h"
#include "modal_driver.h"
#include "support/window_fixture.h"

namespace gui {
namespace {

using test_support::run_deferred_deletes;
using test_support::WindowFixture;

constexpr std::array<const char*, 7> kPages{"main", "rod", "trap", "telegram", "settings", "stats", "guide"};

QString text_of(std::string_view colour) { return QString::fromLatin1(colour.data(), qsizetype(colour.size())); }

// Every widget of the window whose own style sheet names `colour`, in any letter case.
QStringList sheets_naming(OrlimWindow& window, std::string_view colour) {
  QStringList found;
  const QString wanted = text_of(colour);
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    if (widget->styleSheet().contains(wanted, Qt::CaseInsensitive)) {
      found << QStringLiteral("%1 (%2)").arg(widget->objectName(), widget->metaObject()->className());
    }
  }
  return found;
}

// Pixels of the grabbed window right of the sidebar and below the header that lie within a few
// steps of `colour` on every channel (glyphs and text edges are antialiased).
int accent_pixels(OrlimWindow& window, std::string_view colour) {
  const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const qreal ratio = shot.devicePixelRatio();
  const QRect page(qRound(150 * ratio), qRound(80 * ratio), shot.width(), shot.height());
  const QColor want(text_of(colour));
  constexpr int kTolerance = 24;
  int count = 0;
  for (int y = page.top(); y < shot.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
    for (int x = page.left(); x < shot.width(); ++x) {
      const QRgb pixel = line[x];
      if (std::abs(qRed(pixel) - want.red()) <= kTolerance && std::abs(qGreen(pixel) - want.green()) <= kTolerance &&
          std::abs(qBlue(pixel) - want.blue()) <= kTolerance) {
        ++count;
      }
    }
  }
  return count;
}

OrlimWindow& shown_window(WindowFixture& fixture) {
  OrlimWindow& window = fixture.make_window();
  window.show();
  QCoreApplication::processEvents();
  return window;
}

TEST(WindowThemes, EveryPageFollowsALiveThemeSwitch) {
  WindowFixture fixture;
  OrlimWindow& window = shown_window(fixture);
  constexpr int kMinimumPixels = 20;
  for (const char* page : kPages) {
    window.navigate(page);
    std::string_view previous = window.pal().accent();
    // Once round the seven themes and back to the first, so every theme follows another.
    for (std::size_t step = 1; step <= themes::ORDER.size(); ++step) {
      const std::string_view name = themes::ORDER[step % themes::ORDER.size()];
      window.set_theme(std::string(name));
      run_deferred_deletes();
      QCoreApplication::processEvents();
      const std::string_view accent = themes::palette(name).accent();
      SCOPED_TRACE(std::string(page) + " in " + std::string(name));
      EXPECT_EQ(sheets_naming(window, previous), QStringList());
      EXPECT_GE(accent_pixels(window, accent), kMinimumPixels);
      EXPECT_LT(accent_pixels(window, previous), kMinimumPixels) << "the old accent is still drawn";
      previous = accent;
    }
  }
}

TEST(WindowThemes, AnUnknownStoredThemeDrawsGreen) {
  WindowFixture fixture;
  fixture.store_prefs(core::Json{{"theme", "teal"}});
  OrlimWindow& window = shown_window(fixture);
  const std::string_view green = themes::palette("green").accent();
  EXPECT_EQ(window.accent(), text_of(green));
  EXPECT_GE(accent_pixels(window, green), 20);
  for (const std::string_view other : themes::ORDER) {
    if (other == "green") continue;
    EXPECT_EQ(sheets_naming(window, themes::palette(other).accent()), QStringList()) << other;
  }
}

TEST(WindowThemes, NoPageAsksForAnIconOutsideTheSet) {
  WindowFixture fixture;
  OrlimWindow& window = shown_window(fixture);
  for (const char* language : {"uk", "ru"}) {
    window.set_language(language);
    for (const char* page : kPages) window.navigate(page);
    for (const char* tab : {"session", "total", "trophies"}) window.set_stats_tab(tab);
    for (const char* tab : {"tg_connect", "tg_alerts", "tg_help"}) {
      window.tg_tab = tab;
      window.navigate("telegram");
    }
  }
  run_deferred_deletes();
  EXPECT_EQ(icons::unknown_names(), QStringList());
  // The picker draws its rows with the part glyphs, outside any page.
  for (const std::string_view glyph : equipment_picker::GLYPHS) {
    EXPECT_TRUE(std::any_of(icons::PATHS.begin(), icons::PATHS.end(), [glyph](const icons::IconPath& path) {
      return path.name == glyph;
    })) << glyph;
  }
}

}  // namespace
}  // namespace gui
