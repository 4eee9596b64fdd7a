#include "app/foreground.h"

#include "platform/processes.h"

namespace app {
namespace {

bool is_own(const DesktopSession& session, platform::WindowId window, const std::optional<long>& pid) {
  if (pid && *pid == session.processes.current_pid()) return true;
  return session.own_window && session.own_window(window);
}

}  // namespace

bool control_foreground(const DesktopSession& session) noexcept {
  try {
    const platform::WindowId window = session.desktop.foreground_window();
    if (window == 0) return false;
    const std::optional<long> pid = session.desktop.window_pid(window);
    if (is_own(session, window, pid)) return true;
    if (!pid) return false;
    const std::optional<std::string> name = session.processes.image_name(*pid);
    return name && platform::is_game_client_image(*name);
  } catch (...) {
    return false;
  }
}

bool game_foreground(const DesktopSession& session) noexcept {
  try {
    const platform::WindowId window = session.desktop.foreground_window();
    if (window == 0) return false;
    if (is_own(session, window, session.desktop.window_pid(window))) return false;
    // Looks the foreground up afresh: when it changed in between, the new window decides.
    return control_foreground(session);
  } catch (...) {
    return false;
  }
}

}  // namespace app
