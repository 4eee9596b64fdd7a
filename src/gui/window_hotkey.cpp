// The window's side of the start/stop hotkey: the key list the listener polls, the listener's
// callbacks, the capture flag and the foreground tests.
#include <QWidget>

#include "app/foreground.h"
#include "app/hotkey_listener.h"
#include "core/log.h"
#include "gui/orlim_window.h"
#include "platform/key_state.h"

namespace gui {

namespace {

app::KeySet keys_of(const core::Json& binding) {
  app::KeySet keys;
  const core::Json* list = core::json_find(binding, "keys");
  if (list == nullptr || !list->is_array()) return keys;
  for (const core::Json& key : *list) {
    if (key.is_number_integer()) keys.push_back(key.get<int>());
  }
  return keys;
}

}  // namespace

void OrlimWindow::replace_hotkey(core::Json binding) {
  auto keys = std::make_shared<const app::KeySet>(keys_of(binding));
  hotkey = std::move(binding);
  {
    std::lock_guard lock(hotkey_keys_lock);
    hotkey_key_list = std::move(keys);
  }
  if (listener) listener->keys_changed();
}

std::vector<int> OrlimWindow::hotkey_keys() const {
  std::shared_ptr<const app::KeySet> keys;
  {
    std::lock_guard lock(hotkey_keys_lock);
    keys = hotkey_key_list;
  }
  return keys ? *keys : app::KeySet{};
}

void OrlimWindow::set_capture(QWidget* dialog) {
  capture = dialog;
  capture_open = dialog != nullptr;
  if (dialog == nullptr) return;
  // A dialog that goes away without being cleared must not leave the hotkey deaf.
  connect(dialog, &QObject::destroyed, this, [this](QObject* gone) {
    if (capture.isNull() || capture.data() == gone) capture_open = false;
  });
}

bool OrlimWindow::control_foreground() const {
  if (services_.desktop == nullptr || services_.processes == nullptr) return false;
  return app::control_foreground({*services_.desktop, *services_.processes, nullptr});
}

bool OrlimWindow::game_foreground() const {
  if (services_.desktop == nullptr || services_.processes == nullptr) return false;
  return app::game_foreground({*services_.desktop, *services_.processes, nullptr});
}

void OrlimWindow::start_listener() {
  if (services_.key_state == nullptr) return;
  listener = std::make_unique<app::HotkeyListener>(
      [this] { return hotkey_keys(); }, [key_state = services_.key_state](int vk) { return key_state->key_down(vk); },
      [this] { return !closing && !capture_open && control_foreground(); },
      [this](const app::KeySet& keys) {
        emit("hotkey", core::Json{{"keys", keys}});
      },
      services_.log != nullptr ? *services_.log : core::Logger::root(), app::HotkeyListener::kPollInterval,
      [key_state = services_.key_state](double timeout, core::Event& wake) {
        return key_state->wait_for_change(timeout, wake);
      });
}

}  // namespace gui
