// The fishing and settings pages in both languages and in their main states, and the hotkey capture
// dialog, written to <build>/screens for review.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "gui/update_client_api.h"
#include "gui/update_controller.h"
#include "support/save_screen.h"
#include "support/window_fixture.h"

namespace gui {
namespace {

void shoot(QWidget& widget, const std::string& name) {
  test_support::save_drawn_screen(widget, QString::fromStdString(name));
}

// The settings page at the top and scrolled to its end. A rebuild of the same page goes back to
// where it was scrolled once its layout has settled (as it is first drawn), so it is drawn once
// before the top is asked for.
void shoot_settings(OrlimWindow& window, const std::string& name) {
  window.grab();
  QScrollBar* bar = window.settings_scroll->verticalScrollBar();
  bar->setValue(bar->minimum());
  shoot(window, name);
  bar->setValue(bar->maximum());
  shoot(window, name + "-end");
}

TEST(Screens, FishingPage) {
  for (const char* lang : {"uk", "ru"}) {
    test_support::WindowFixture fixture;
    fixture.store_prefs(core::Json{{"language", lang}});
    OrlimWindow& window = fixture.make_window();
    const std::string suffix = std::string("-") + lang;
    shoot(window, "fishing-default" + suffix);

    // A run in progress: what the tick and a "line" event write between builds.
    fixture.worker->is_running = true;
    window.state = "active";
    window.render();
    window.badge->setText(window.t("active"));
    window.hint->setText(window.t("hook"));
    window.counts->setText(window.t("attempts") + " 14 · " + window.t("caught") + " 9");
    window.length_note->setText(QStringLiteral("12.5 / 40 ") + window.t("metres"));
    shoot(window, "fishing-running" + suffix);

    fixture.worker->is_running = false;
    window.state = "paused";
    window.render();
    window.badge->setText(window.t("paused"));
    window.hint->setText(window.t("engine_error"));
    shoot(window, "fishing-error" + suffix);
  }
}

TEST(Screens, SettingsPage) {
  test_support::WindowFixture fixture;
  fixture.store_prefs(core::Json{{"hotkey", {{"label", "Ctrl + Shift + F6"}, {"keys", {17, 16, 117}}}}});
  OrlimWindow& window = fixture.make_window();
  window.navigate("settings");
  shoot_settings(window, "settings-default");

  fixture.worker->is_running = true;
  window.set_language("ru");
  window.set_theme("ocean");
  shoot_settings(window, "settings-ru-ocean-running");

  fixture.worker->is_running = false;
  window.set_theme("teal");
  shoot_settings(window, "settings-unknown-theme");
}

// The settings page's update card in each of its rows (a build with an update service), with the
// header's install button once an update is ready; and the card of a build without one.
TEST(Screens, UpdateCard) {
  {
    test_support::WindowFixture fixture;
    OrlimWindow& window = fixture.make_window();
    window.navigate("settings");
    window.grab();
    window.settings_scroll->verticalScrollBar()->setValue(window.settings_scroll->verticalScrollBar()->maximum());
    shoot(window, "update-no-service");
  }
  test_support::WindowFixture fixture;
  fixture.make_update_client = [] { return std::shared_ptr<UpdateClientApi>(); };  // never asked here
  OrlimWindow& window = fixture.make_window();
  window.navigate("settings");
  const auto shoot_card = [&](const std::string& name) {
    window.refresh_update_ui();
    // A rebuilt page is laid out by its first paint; the card sits at the end of its scroll body.
    window.grab();
    window.settings_scroll->verticalScrollBar()->setValue(window.settings_scroll->verticalScrollBar()->maximum());
    shoot(window, "update-" + name);
  };
  shoot_card("idle");

  window.update_controller->edit_state().stage = "checking";
  shoot_card("checking");

  window.on_update_event(QStringLiteral("update_result"), core::Json{{"offer", nullptr}});
  shoot_card("up-to-date");

  window.update_controller->edit_state().offer = core::Json{{"version", "0.18.5"}};
  window.update_controller->edit_state().stage = "downloading";
  window.update_controller->edit_state().info = "Завантаження 33% · 1.0/3.0 MB";
  shoot_card("downloading");

  window.on_update_event(QStringLiteral("update_error"), core::Json{{"code", "network_error"}});
  shoot_card("error");

  window.on_update_event(QStringLiteral("update_downloaded"), core::Json{{"pending", {{"version", "0.18.5"}}}});
  shoot_card("ready");

  window.update_controller->edit_state().stage = "installing";
  shoot_card("installing");
}

void send_key(QWidget* target, QEvent::Type type, int qt_key) {
  QKeyEvent event(type, qt_key, {});
  QCoreApplication::sendEvent(target, &event);
}

TEST(Screens, CaptureDialog) {
  for (const char* lang : {"uk", "ru"}) {
    test_support::WindowFixture fixture;
    fixture.store_prefs(core::Json{{"language", lang}});
    OrlimWindow& window = fixture.make_window();
    const std::string suffix = std::string("-") + lang;
    QTimer::singleShot(0, &window, [&window, &suffix] {
      auto* dialog = qobject_cast<QDialog*>(window.capture.data());
      ASSERT_NE(dialog, nullptr);
      shoot(*dialog, "capture-waiting" + suffix);
      send_key(dialog, QEvent::KeyPress, Qt::Key_Control);
      shoot(*dialog, "capture-combo" + suffix);
      send_key(dialog, QEvent::KeyPress, Qt::Key_R);
      send_key(dialog, QEvent::KeyRelease, Qt::Key_R);
      send_key(dialog, QEvent::KeyRelease, Qt::Key_Control);
      shoot(*dialog, "capture-refused" + suffix);
      dialog->reject();
    });
    window.open_capture();
  }
}

}  // namespace
}  // namespace gui
