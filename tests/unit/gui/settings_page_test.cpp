// The settings page on the real window: the automation switches' defaults, what stays usable while
// a worker runs, the theme swatches and names, and the captions.
#include <gtest/gtest.h>

#include <QImage>
#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>

#include "gui/gui_themes.h"
#include "gui/theme_swatch.h"
#include "gui/update_client_api.h"
#include "gui/update_controller.h"
#include "support/window_fixture.h"
#include "window_probe.h"

namespace gui {
namespace {

using probe::button_with_text;
using test_support::WindowFixture;

OrlimWindow& settings_window(WindowFixture& fixture) {
  OrlimWindow& window = fixture.make_window();
  window.navigate("settings");
  return window;
}

QList<ThemeSwatch*> swatches(OrlimWindow& window) {
  QList<ThemeSwatch*> found;
  for (QAbstractButton* button : window.frame->findChildren<QAbstractButton*>()) {
    if (auto* swatch = dynamic_cast<ThemeSwatch*>(button)) found << swatch;
  }
  return found;
}

// A chosen swatch carries a white dot in its centre.
bool marked(ThemeSwatch* swatch) {
  const QImage picture = swatch->grab().toImage();
  return picture.pixelColor(picture.width() / 2, picture.height() / 2) == QColor(Qt::white);
}

TEST(SettingsPage, MissingPreferencesShowTheDefaults) {
  WindowFixture fixture;
  OrlimWindow& window = settings_window(fixture);
  const auto switches = probe::switches(window);
  ASSERT_EQ(switches.size(), 5);  // always on top, then the four side tasks
  const bool expected[] = {false, true, true, false, false};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(switches[i]->isChecked(), expected[i]) << i;
  EXPECT_NE(button_with_text(window, QStringLiteral("Z")), nullptr);
  EXPECT_NE(window.settings_scroll, nullptr);
  EXPECT_EQ(window.update_button->text(), window.t("check_updates"));
  EXPECT_FALSE(fixture.prefs_stored()) << "a build stores nothing";
}

// Lets the shown window lay out its new tree (posted layout requests and deferred deletes).
void settle() {
  for (int round = 0; round < 20; ++round) QCoreApplication::processEvents();
}

TEST(SettingsPage, ARebuildKeepsTheScrollPositionOfTheSamePageOnly) {
  WindowFixture fixture;
  OrlimWindow& window = settings_window(fixture);
  window.show();
  settle();
  ASSERT_GT(window.settings_scroll->verticalScrollBar()->maximum(), 40);
  window.settings_scroll->verticalScrollBar()->setValue(40);
  window.set_theme("ocean");
  settle();
  EXPECT_EQ(window.settings_scroll->verticalScrollBar()->value(), 40) << "theme change";
  window.set_language("ru");
  settle();
  EXPECT_EQ(window.settings_scroll->verticalScrollBar()->value(), 40) << "language change";
  window.navigate("stats");
  window.navigate("settings");
  settle();
  EXPECT_EQ(window.settings_scroll->verticalScrollBar()->value(), 0) << "another page in between";
}

TEST(SettingsPage, ABuildWithoutAnUpdateServiceSaysSoAndOffersNoCheck) {
  WindowFixture fixture;  // the build folder's public configuration names no service
  OrlimWindow& window = settings_window(fixture);
  EXPECT_FALSE(window.update_button->isEnabled());
  EXPECT_EQ(window.update_label->text(), QStringLiteral("Ця збірка не має служби оновлень."));
  EXPECT_FALSE(window.update_label->isHidden());
  window.check_updates();
  EXPECT_EQ(window.update_controller->state().stage, "idle");
  window.set_language("ru");
  EXPECT_EQ(window.update_label->text(), QStringLiteral("В этой сборке нет службы обновлений."));
}

TEST(SettingsPage, StoredValuesOtherThanTrueShowOff) {
  WindowFixture fixture;
  fixture.store_prefs(core::Json{{"auto_decline", 1}, {"scene_guard", false}, {"bag_transfer", true}});
  OrlimWindow& window = settings_window(fixture);
  const auto switches = probe::switches(window);
  EXPECT_FALSE(switches[1]->isChecked());
  EXPECT_FALSE(switches[2]->isChecked());
  EXPECT_TRUE(switches[3]->isChecked());
}

TEST(SettingsPage, SwitchesStoreWithoutARebuild) {
  WindowFixture fixture;
  OrlimWindow& window = settings_window(fixture);
  const QScrollArea* scroll = window.settings_scroll;
  probe::switches(window)[1]->click();
  probe::switches(window)[3]->click();
  EXPECT_EQ(window.settings_scroll, scroll);
  EXPECT_EQ(fixture.stored_prefs()["auto_decline"], false);
  EXPECT_EQ(fixture.stored_prefs()["bag_transfer"], true);
}

TEST(SettingsPage, AWorkerHeldLocksOnlyTheHotkeyAndTheSideTasks) {
  WindowFixture fixture;
  fixture.make_update_client = [] { return std::shared_ptr<UpdateClientApi>(); };  // a build with a service
  OrlimWindow& window = settings_window(fixture);
  fixture.worker->is_running = true;
  window.render();
  EXPECT_FALSE(button_with_text(window, QStringLiteral("Z"))->isEnabled());
  const auto switches = probe::switches(window);
  EXPECT_TRUE(switches[0]->isEnabled());
  for (int i = 1; i < 5; ++i) EXPECT_FALSE(switches[i]->isEnabled()) << i;
  EXPECT_TRUE(window.update_button->isEnabled());

  switches[0]->click();  // always on top, no rebuild
  EXPECT_EQ(fixture.stored_prefs()["topmost"], true);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  button_with_text(window, window.t("russian"))->click();
  EXPECT_EQ(window.lang, "ru");
  swatches(window)[1]->click();
  EXPECT_EQ(window.theme, "ocean");
  EXPECT_EQ(fixture.stored_prefs()["theme"], "ocean");
  EXPECT_EQ(window.page, "settings");
}

TEST(SettingsPage, ThemeSwatchesAndNames) {
  WindowFixture fixture;
  fixture.store_prefs(core::Json{{"theme", "ocean"}, {"language", "ru"}});
  OrlimWindow& window = settings_window(fixture);
  const auto shown = swatches(window);
  ASSERT_EQ(shown.size(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(shown[i]->toolTip().toStdString(), themes::display_name("ru", themes::ORDER[i]));
    EXPECT_EQ(marked(shown[i]), themes::ORDER[i] == "ocean") << i;
  }
  EXPECT_NE(probe::label_with_text(window, QString::fromUtf8(themes::display_name("ru", "ocean").data())), nullptr);
  EXPECT_NE(button_with_text(window, QStringLiteral("Українська")), nullptr);
  EXPECT_EQ(probe::kind_of(button_with_text(window, QStringLiteral("Русский"))), "selected");
  EXPECT_NE(probe::label_with_text(window, QStringLiteral("УПРАВЛЕНИЕ")), nullptr);
  EXPECT_NE(probe::label_with_text(window, QStringLiteral("ОФОРМЛЕНИЕ")), nullptr);
}

TEST(SettingsPage, AnUnknownThemeMarksNothing) {
  WindowFixture fixture;
  fixture.store_prefs(core::Json{{"theme", "Ocean"}});
  OrlimWindow& window = settings_window(fixture);
  for (ThemeSwatch* swatch : swatches(window)) EXPECT_FALSE(marked(swatch));
  for (const themes::ThemeName& name : themes::NAMES) {
    EXPECT_EQ(probe::label_with_text(window, QString::fromUtf8(name.uk.data(), qsizetype(name.uk.size()))), nullptr);
  }
  EXPECT_EQ(window.accent(), QStringLiteral("#00F578"));
}

}  // namespace
}  // namespace gui
