#include "support/window_fixture.h"

#include <QCoreApplication>
#include <QEvent>

#include "app/profile_store.h"

namespace test_support {

WindowFixture::WindowFixture() {
  desktop.add_window(kOwnWindow, kOwnPid);
  desktop.add_window(kOtherWindow, kOwnPid + 1);
  processes.set_image(kOwnPid + 1, "editor");
  desktop.set_foreground(kOwnWindow);
}

WindowFixture::~WindowFixture() {
  window.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void WindowFixture::store_prefs(const core::Json& prefs) { app::save_profile(prefs); }

core::Json WindowFixture::stored_prefs() const { return app::load_profile(); }

bool WindowFixture::prefs_stored() const { return std::filesystem::exists(data_folder() / "preferences.dat"); }

std::filesystem::path WindowFixture::data_folder() const { return folder_.path() / "local" / "QUORVA_FISH"; }

gui::WindowServices WindowFixture::services(bool with_bot, core::Json bot_settings) {
  gui::WindowServices services;
  services.clock = &clock;
  services.wall = &wall;
  services.desktop = &desktop;
  services.processes = &processes;
  services.key_state = &keys;
  services.make_worker = [this](gui::EmitFn) {
    auto made = std::make_unique<FakeWorkerControl>();
    worker = made.get();
    return made;
  };
  if (with_bot) {
    services.make_bot = [this, bot_settings](gui::EmitFn) {
      auto made = std::make_unique<FakeBotClient>(bot_settings);
      bot = made.get();
      return made;
    };
  }
  services.make_update_client = make_update_client;
  services.launch_installer = launch_installer;
  return services;
}

gui::OrlimWindow& WindowFixture::make_window(bool with_bot, core::Json bot_settings) {
  window = std::make_unique<gui::OrlimWindow>(services(with_bot, std::move(bot_settings)));
  return *window;
}

}  // namespace test_support
