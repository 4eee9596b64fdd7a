#pragma once
// The real main window over a private temporary world: LOCALAPPDATA, XDG_DATA_HOME and
// XDG_CONFIG_HOME point into a fresh folder, the worker and the bot are recording fakes and the
// clocks are fake. The program folder stays the build folder, so the window finds its pictures and
// font in <build>/assets/orlim. Needs a QApplication.
#include <filesystem>
#include <functional>
#include <memory>

#include "core/clock.h"
#include "core/json.h"
#include "gui/orlim_window.h"
#include "support/fake_bot_client.h"
#include "support/fake_desktop.h"
#include "support/fake_key_state.h"
#include "support/fake_processes.h"
#include "support/fake_worker_control.h"
#include "support/test_env.h"

namespace test_support {

class WindowFixture {
 public:
  WindowFixture();
  ~WindowFixture();
  WindowFixture(const WindowFixture&) = delete;
  WindowFixture& operator=(const WindowFixture&) = delete;

  // Stores `prefs` as the preferences the next window loads.
  void store_prefs(const core::Json& prefs);
  // The stored preferences, or an empty object when none are stored.
  core::Json stored_prefs() const;
  bool prefs_stored() const;

  // The services of a window over this fixture's fakes; `with_bot` gives it a bot client holding
  // `bot_settings`. Tests that build a subclass of the window pass these to it.
  gui::WindowServices services(bool with_bot = true, core::Json bot_settings = default_bot_settings());
  // Builds the window from `services(with_bot, bot_settings)`.
  gui::OrlimWindow& make_window(bool with_bot = true, core::Json bot_settings = default_bot_settings());
  static core::Json default_bot_settings() {
    return core::Json{{"token", "123:abc"}, {"owner_id", "42"}, {"enabled", false}, {"language", "uk"}};
  }

  std::filesystem::path data_folder() const;

  // The update services the next window gets (none: the program's).
  std::function<std::shared_ptr<gui::UpdateClientApi>()> make_update_client;
  std::function<void(const core::Json& pending)> launch_installer;
  // The window's own window id and pid; it is in front until a test says otherwise.
  static constexpr platform::WindowId kOwnWindow = 1;
  static constexpr long kOwnPid = 4242;
  // A window of some other program.
  static constexpr platform::WindowId kOtherWindow = 2;

  core::FakeClock clock;
  core::FakeWallClock wall{1.7e9};
  FakeDesktop desktop;
  FakeProcesses processes{kOwnPid};
  FakeKeyState keys;
  FakeWorkerControl* worker = nullptr;  // owned by the window
  FakeBotClient* bot = nullptr;         // owned by the window; null without a bot
  std::unique_ptr<gui::OrlimWindow> window;

 private:
  TempFolder folder_{"qf_window"};
  ScopedEnv local_app_data_{"LOCALAPPDATA", (folder_.path() / "local").string()};
  ScopedEnv xdg_data_{"XDG_DATA_HOME", (folder_.path() / "xdg-data").string()};
  ScopedEnv xdg_config_{"XDG_CONFIG_HOME", (folder_.path() / "xdg-config").string()};
};

}  // namespace test_support
