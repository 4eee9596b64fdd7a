// The fishing page on the real window: what it shows from the preferences, which controls a held
// worker disables, and what each switch stores.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "support/window_fixture.h"
#include "window_probe.h"

namespace gui {
namespace {

using probe::button_with_text;
using probe::kind_of;
using test_support::WindowFixture;

TEST(FishingPage, DefaultPreferences) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  EXPECT_EQ(kind_of(button_with_text(window, window.t("keep"))), "selected");
  EXPECT_EQ(kind_of(button_with_text(window, window.t("release"))), "normal");
  EXPECT_EQ(kind_of(button_with_text(window, window.t("any"))), "normal");
  EXPECT_EQ(kind_of(button_with_text(window, window.t("large"))), "selected");
  const auto switches = probe::switches(window);
  ASSERT_EQ(switches.size(), 2);
  EXPECT_TRUE(switches[0]->isChecked());   // auto-cast
  EXPECT_FALSE(switches[1]->isChecked());  // line lock
  EXPECT_EQ(window.length_entry->text(), QStringLiteral("3"));
  EXPECT_EQ(window.length_note->text(), window.t("length_off"));
  EXPECT_EQ(window.hint->text(), window.t("idle"));
  EXPECT_NE(button_with_text(window, QStringLiteral("Z")), nullptr);
  EXPECT_EQ(window.badge->text(), window.t("ready"));
  EXPECT_FALSE(fixture.prefs_stored()) << "a build stores nothing";
}

TEST(FishingPage, StoredChoicesAndTruthySwitches) {
  WindowFixture fixture;
  fixture.store_prefs(core::Json{{"fish_action", "drop"},
                                 {"fish_size", "any"},
                                 {"lock_on", 1},
                                 {"auto_cast", ""},
                                 {"length", 12.5},
                                 {"hotkey", {{"label", "Ctrl + Z"}, {"keys", {17, 90}}}}});
  OrlimWindow& window = fixture.make_window();
  EXPECT_EQ(kind_of(button_with_text(window, window.t("keep"))), "normal");
  EXPECT_EQ(kind_of(button_with_text(window, window.t("release"))), "normal");
  EXPECT_EQ(kind_of(button_with_text(window, window.t("any"))), "selected");
  const auto switches = probe::switches(window);
  EXPECT_FALSE(switches[0]->isChecked());
  EXPECT_TRUE(switches[1]->isChecked());
  EXPECT_EQ(window.length_note->text(), window.t("length_on"));
  EXPECT_EQ(window.length_entry->text(), QStringLiteral("12.5"));
  EXPECT_NE(button_with_text(window, QStringLiteral("Ctrl + Z")), nullptr);
  // Either button of an unknown action stores a valid one.
  button_with_text(window, window.t("release"))->click();
  EXPECT_EQ(fixture.stored_prefs()["fish_action"], "release");
  EXPECT_EQ(kind_of(button_with_text(window, window.t("release"))), "selected");
}

TEST(FishingPage, AWorkerHeldDisablesEveryEditingControl) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  fixture.worker->is_running = true;
  window.render();
  for (const char* key : {"keep", "release", "any", "large", "manage_bind"}) {
    EXPECT_FALSE(button_with_text(window, window.t(key))->isEnabled()) << key;
  }
  EXPECT_FALSE(button_with_text(window, QStringLiteral("Z"))->isEnabled());
  for (Switch* made : probe::switches(window)) EXPECT_FALSE(made->isEnabled());
  EXPECT_FALSE(window.length_entry->isEnabled());
  const auto steps = window.length_entry->parentWidget()->findChildren<QPushButton*>();
  ASSERT_EQ(steps.size(), 2);
  for (QPushButton* step : steps) EXPECT_FALSE(step->isEnabled());
  // The page's own header buttons (language) still work.
  EXPECT_TRUE(button_with_text(window, QStringLiteral("RU"))->isEnabled());
}

TEST(FishingPage, SwitchesStoreAndOnlyTheLockRebuilds) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  const QFrame* first = window.frame;
  probe::switches(window)[0]->click();
  EXPECT_EQ(window.frame, first);
  EXPECT_EQ(fixture.stored_prefs()["auto_cast"], false);
  probe::switches(window)[1]->click();
  EXPECT_NE(window.frame, first);
  EXPECT_EQ(fixture.stored_prefs()["lock_on"], true);
  EXPECT_EQ(window.length_note->text(), window.t("length_on"));
  EXPECT_FALSE(probe::switches(window)[0]->isChecked());
}

TEST(FishingPage, StepButtonsAndTheField) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  const auto steps = window.length_entry->parentWidget()->findChildren<QPushButton*>();
  steps[1]->click();  // plus
  EXPECT_EQ(window.length_entry->text(), QStringLiteral("3.1"));
  window.length_entry->setText(QStringLiteral("4,5"));
  Q_EMIT window.length_entry->editingFinished();
  EXPECT_EQ(fixture.stored_prefs()["length"], 4.5);
  EXPECT_EQ(window.length_entry->text(), QStringLiteral("4,5"));
}

}  // namespace
}  // namespace gui
