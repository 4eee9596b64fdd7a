// The hotkey capture dialog on the real window, driven by Qt key events during its modal run.
#include <gtest/gtest.h>

#include <functional>

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include "app/profile_store.h"
#include "gui/hotkey_capture.h"
#include "support/window_fixture.h"
#include "window_probe.h"

namespace gui {
namespace {

using probe::button_with_text;
using test_support::WindowFixture;

void send_key(QWidget* target, QEvent::Type type, int qt_key, Qt::KeyboardModifiers modifiers = {}) {
  QKeyEvent event(type, qt_key, modifiers);
  QCoreApplication::sendEvent(target, &event);
}

// Runs `steps` inside the modal run of the dialog that `open` opens (a dialog whose opening is
// already scheduled opens first); the dialog is closed
// afterwards should the steps leave it open. Returns the dialog, which should be gone by then.
QPointer<QDialog> during_capture(OrlimWindow& window, const std::function<void()>& open,
                                 const std::function<void(QDialog&)>& steps) {
  QPointer<QDialog> seen;
  bool opened = false;
  QTimer::singleShot(0, &window, [&window, &seen, &opened, &steps] {
    seen = qobject_cast<QDialog*>(window.capture.data());
    if (!seen) return;
    opened = true;
    EXPECT_TRUE(window.capture_open.load());
    steps(*seen);
    if (seen && seen->isVisible()) seen->reject();
  });
  open();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(opened);
  return seen;
}

QLabel* hint_of(QDialog& dialog, OrlimWindow& window) {
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    if (label->text() == window.t("press")) return label;
  }
  return nullptr;
}

TEST(HotkeyCapture, CtrlF6IsTakenOverOnBothPagesAndStored) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  // The page's button opens the dialog once its click has finished.
  button_with_text(window, window.t("manage_bind"))->click();
  EXPECT_EQ(window.capture, nullptr);
  QString combo_hint;
  const QPointer<QDialog> dialog = during_capture(
      window, [] { QCoreApplication::processEvents(); },
      [&](QDialog& shown) {
        QLabel* hint = hint_of(shown, window);
        ASSERT_NE(hint, nullptr);
        send_key(&shown, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        combo_hint = hint->text();
        send_key(&shown, QEvent::KeyPress, Qt::Key_F6, Qt::ControlModifier);
        send_key(&shown, QEvent::KeyRelease, Qt::Key_F6, Qt::ControlModifier);
        send_key(&shown, QEvent::KeyRelease, Qt::Key_Control);
        EXPECT_FALSE(shown.isVisible());
      });
  EXPECT_EQ(combo_hint, QStringLiteral("Ctrl + …"));
  EXPECT_EQ(dialog, nullptr) << "deleted once closed";
  EXPECT_EQ(window.capture, nullptr);
  EXPECT_FALSE(window.capture_open.load());
  const core::Json expected = core::Json{{"label", "Ctrl + F6"}, {"keys", {17, 117}}};
  EXPECT_EQ(window.hotkey, expected);
  EXPECT_EQ(app::load_profile()["hotkey"], expected);
  EXPECT_NE(button_with_text(window, QStringLiteral("Ctrl + F6")), nullptr);
  window.navigate("settings");
  EXPECT_NE(button_with_text(window, QStringLiteral("Ctrl + F6")), nullptr);
  // A window made afresh reads the same binding.
  fixture.window.reset();
  EXPECT_EQ(fixture.make_window().hotkey, expected);
}

TEST(HotkeyCapture, ResetStoresTheDefaultAndRebuilds) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  const QFrame* before = window.frame;
  during_capture(
      window, [&window] { window.open_capture(); },
      [&window](QDialog& shown) { button_with_text(shown, window.t("reset"))->click(); });
  EXPECT_EQ(fixture.stored_prefs()["hotkey"], core::Json::parse(R"({"label": "Z", "keys": [90]})"));
  EXPECT_NE(window.frame, before);
}

TEST(HotkeyCapture, CancelAndEscapeChangeNothingAndItOpensAgain) {
  WindowFixture fixture;
  fixture.store_prefs(core::Json{{"hotkey", {{"label", "X"}, {"keys", {88}}}}});
  OrlimWindow& window = fixture.make_window();
  during_capture(
      window, [&window] { window.open_capture(); },
      [&window](QDialog& shown) {
        send_key(&shown, QEvent::KeyPress, Qt::Key_Q);
        button_with_text(shown, window.t("cancel"))->click();
      });
  during_capture(
      window, [&window] { window.open_capture(); },
      [](QDialog& shown) {
        send_key(&shown, QEvent::KeyPress, Qt::Key_Q);
        send_key(&shown, QEvent::KeyPress, Qt::Key_Escape);
        EXPECT_FALSE(shown.isVisible());
      });
  EXPECT_EQ(window.hotkey["label"], "X");
  EXPECT_EQ(fixture.stored_prefs()["hotkey"]["label"], "X");
  EXPECT_EQ(window.capture, nullptr);
}

TEST(HotkeyCapture, RefusalsInTheWindowsLanguage) {
  WindowFixture fixture;
  fixture.store_prefs(core::Json{{"language", "ru"}});
  OrlimWindow& window = fixture.make_window();
  during_capture(
      window, [&window] { window.open_capture(); },
      [&window](QDialog& shown) {
        QLabel* hint = hint_of(shown, window);
        send_key(&shown, QEvent::KeyPress, Qt::Key_R);
        send_key(&shown, QEvent::KeyRelease, Qt::Key_R);
        EXPECT_EQ(hint->text(), capture_refusal("ru") + QStringLiteral(" (R)"));
        EXPECT_TRUE(shown.isVisible());
      });
  EXPECT_TRUE(capture_refusal("ru").startsWith(QStringLiteral("Эта клавиша")));
  EXPECT_TRUE(capture_refusal("uk").startsWith(QStringLiteral("Ця клавіша")));
}

TEST(HotkeyCapture, RefusedWhileAWorkerRunsOrADialogIsOpen) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  fixture.worker->is_running = true;
  window.open_capture();
  EXPECT_EQ(window.capture, nullptr);
  fixture.worker->is_running = false;
  int nested = 0;
  during_capture(
      window, [&window] { window.open_capture(); },
      [&](QDialog& shown) {
        window.open_capture();  // returns at once: the slot is taken
        nested = window.findChildren<QDialog*>().size();
        EXPECT_EQ(window.capture, &shown);
      });
  EXPECT_EQ(nested, 1);
}

TEST(HotkeyCapture, ARebuildDuringTheModalRunKeepsTheDialogAndTheBinding) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  during_capture(
      window, [&window] { window.open_capture(); },
      [&](QDialog& shown) {
        fixture.worker->is_running = true;  // a worker started by a remote command
        window.render();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        send_key(&shown, QEvent::KeyPress, Qt::Key_Y);
        send_key(&shown, QEvent::KeyRelease, Qt::Key_Y);
      });
  EXPECT_EQ(window.hotkey, core::Json::parse(R"({"label": "Y", "keys": [89]})"));
}

}  // namespace
}  // namespace gui
