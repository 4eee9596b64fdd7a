// The game's window among the foreground windows, and its client box.
#include "engine/input/windows_input.h"
#include "platform/processes.h"

namespace engine {

platform::WindowId WindowsInput::game_window() {
  const platform::WindowId window = u.desktop.foreground_window();
  if (window == 0) return 0;
  const long pid = u.desktop.window_pid(window).value_or(0);
  const auto key = std::make_pair(window, pid);
  auto it = cache_.find(key);
  if (it == cache_.end()) {
    // An owner that cannot be examined has no name, which no rule matches; the pair stays "not
    // the game" for the life of this object.
    const std::string name = pid > 0 ? k.processes.image_name(pid).value_or(std::string()) : std::string();
    it = cache_.emplace(key, platform::is_game_client_image(name)).first;
  }
  return it->second ? window : 0;
}

std::optional<platform::Box> WindowsInput::capture_box(platform::WindowId window) {
  if (window == 0) return std::nullopt;
  const std::optional<platform::Box> box = u.desktop.client_box(window);
  if (!box || box->width < kMinClientWidth || box->height < kMinClientHeight) return std::nullopt;
  return box;
}

}  // namespace engine
