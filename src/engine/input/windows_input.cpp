// Synthesised input under the input guard, and the watchdog that releases it.
#include "engine/input/windows_input.h"

#include <algorithm>
#include <chrono>

#include "app/worker_keys.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/input_gate.h"
#include "core/log.h"
#include "core/pynum.h"
#include "engine/input/keyboard_input.h"
#include "platform/input_injector.h"
#include "platform/key_state.h"
#include "platform/vk_codes.h"

namespace engine {

std::pair<int, int> map_reference_point(const ReferencePoint& point, const platform::Box& box) {
  const double dx = point.x * box.width / kReferenceWidth;
  const double dy = point.y * box.height / kReferenceHeight;
  return {box.left + static_cast<int>(core::round_half_even(dx)),
          box.top + static_cast<int>(core::round_half_even(dy))};
}

WindowsInput::WindowsInput(UserAccess u, KernelAccess k, core::Clock& clock, core::Logger& log)
    : WindowsInput(u, k, clock, log, Options{}) {}

WindowsInput::WindowsInput(UserAccess u_access, KernelAccess k_access, core::Clock& clock, core::Logger& log,
                           Options options)
    : u(u_access), k(k_access), tick(clock.now()), clock_(clock), log_(log) {
  if (options.start_watchdog) watchdog_thread_ = std::thread([this] { watchdog(); });
}

WindowsInput::~WindowsInput() {
  close();
  if (watchdog_thread_.joinable()) watchdog_thread_.join();
}

void WindowsInput::renew_heartbeat() { tick.store(clock_.now()); }

void WindowsInput::set_control_gate(core::InputGate* gate) { control_gate_.store(gate); }

void WindowsInput::set_toggle_keys(std::vector<int> keys) {
  std::lock_guard guard(toggle_mutex_);
  toggle_keys_ = std::move(keys);
}

bool WindowsInput::key(int vk) { return u.key_state.key_down(vk); }

bool WindowsInput::emergency_pressed() {
  {
    std::lock_guard guard(toggle_mutex_);
    if (std::find(toggle_keys_.begin(), toggle_keys_.end(), kEmergencyKey) != toggle_keys_.end()) return false;
  }
  return key(kEmergencyKey);
}

bool WindowsInput::input_blocked() const {
  const core::InputGate* gate = control_gate_.load();
  return gate != nullptr && !gate->allowed();
}

bool WindowsInput::guard_passes() {
  if (done.is_set() || input_blocked()) return false;
  const platform::WindowId window = hwnd.load();
  return window != 0 && u.desktop.foreground_window() == window;
}

bool WindowsInput::set_left(bool down) {
  std::lock_guard guard(lock_);
  pulse_deadline_ = 0.0;
  if (down && !guard_passes()) down = false;
  if (down == held_.load()) return down;
  u.injector.mouse_button(platform::MouseButton::left, down);
  held_.store(down);
  return down;
}

bool WindowsInput::press_for(double seconds) {
  std::lock_guard guard(lock_);
  if (!set_left(true)) return false;
  pulse_deadline_ = clock_.now() + seconds;
  return true;
}

bool WindowsInput::click_result(const ReferencePoint& point, const std::optional<platform::Box>& box) {
  std::lock_guard guard(lock_);
  if (!guard_passes()) return false;
  if (!(point.x >= 0 && point.x < kReferenceWidth && point.y >= 0 && point.y < kReferenceHeight)) return false;
  const std::optional<platform::Box> current = capture_box(hwnd.load());
  if (!current || !box || *current != *box) return false;
  set_left(false);
  const auto [px, py] = map_reference_point(point, *box);
  if (!u.injector.set_cursor_pos(px, py)) return false;
  return press_for(kClickSeconds);
}

bool WindowsInput::tap_key(int vk, double seconds) {
  std::lock_guard guard(lock_);
  if (!guard_passes()) return false;
  const bool still_held =
      std::any_of(keys_held_.begin(), keys_held_.end(), [vk](const auto& entry) { return entry.first == vk; });
  if (still_held) return false;
  const std::uint32_t scan = app::is_worker_key(vk) ? platform::map_virtual_key(vk) : 0;
  if (scan == 0 || !send_scan(u.injector, scan, true)) {
    log_.warning("KEY_DOWN_REJECTED vk=%s scan=%s", {static_cast<long long>(vk), static_cast<long long>(scan)});
    return false;
  }
  key_scans_[vk] = scan;
  keys_held_.emplace_back(vk, clock_.now() + seconds);
  return true;
}

void WindowsInput::release_keys(std::optional<double> now) {
  std::lock_guard guard(lock_);
  const auto pressed = keys_held_;
  for (const auto& [vk, deadline] : pressed) {
    if (now && *now < deadline) continue;
    const std::uint32_t scan = key_scans_[vk];
    key_scans_.erase(vk);
    if (!send_scan(u.injector, scan, false))
      log_.warning("KEY_UP_REJECTED vk=%s scan=%s", {static_cast<long long>(vk), static_cast<long long>(scan)});
    std::erase_if(keys_held_, [vk = vk](const auto& entry) { return entry.first == vk; });
  }
}

bool WindowsInput::wheel_toward_user(int delta) {
  std::lock_guard guard(lock_);
  if (!guard_passes()) return false;
  if (delta < -120 || delta > -1)
    throw core::CodedError("hook_wheel_delta", "hook_wheel_delta must be an integer between -120 and -1");
  u.injector.wheel(delta);
  return true;
}

void WindowsInput::release_due(double now) {
  std::lock_guard guard(lock_);
  release_keys(now);
  if (pulse_deadline_ != 0.0 && now >= pulse_deadline_) set_left(false);
}

bool WindowsInput::keys_pending() {
  std::lock_guard guard(lock_);
  return !keys_held_.empty();
}

void WindowsInput::watchdog_pass() {
  const double now = clock_.now();
  release_due(now);
  const auto lost_focus = [this] { return u.desktop.foreground_window() != hwnd.load(); };
  if (now - tick.load() > kHeartbeatLimit || (held_.load() && lost_focus())) {
    set_left(false);
    release_keys();
  }
  if (keys_pending() && lost_focus()) release_keys();
  if (input_blocked()) {
    set_left(false);
    release_keys();
  }
  if (emergency_pressed()) close();
}

void WindowsInput::watchdog() {
  // Passes start on a fixed 5 ms beat (a late pass does not shift the later ones), so a hold
  // ends at most one period after its deadline.
  using Steady = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(kWatchdogPeriod));
  auto next = Steady::now();
  for (;;) {
    next += period;
    const auto now = Steady::now();
    if (next < now) next = now;
    if (done.wait(std::chrono::duration<double>(next - now).count())) break;
    try {
      watchdog_pass();
    } catch (...) {
      // The watchdog must outlive a failed pass: held input still has to be released.
      log_.exception("input watchdog pass failed");
    }
  }
}

void WindowsInput::close() {
  std::lock_guard guard(lock_);
  done.set();
  set_left(false);
  release_keys();
}

}  // namespace engine
