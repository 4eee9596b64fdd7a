#pragma once
// The worker's one object for the game window and every synthesised input: it finds the game's
// foreground window and its client box, presses keys by scan code, clicks, holds, taps and scrolls
// in reference-frame coordinates under the input guard, and its watchdog thread releases whatever
// it holds on time, on a stalled engine loop, on focus loss or a shut gate, and closes it on the
// emergency key.
//
// Threads: the engine thread calls everything; the watchdog thread (every 5 ms) calls
// release_due, set_left, release_keys and close. `lock` is recursive because operations call each
// other while holding it. `tick` and `hwnd` are written by the engine thread and read by the
// watchdog without the lock. close() is called by the watchdog itself on the emergency key, so it
// never waits for the watchdog; the destructor closes and joins it.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "core/threads.h"
#include "platform/desktop.h"

namespace core {
class Clock;
class InputGate;
class Logger;
}  // namespace core

namespace platform {
class InputInjector;
class KeyState;
class Processes;
}  // namespace platform

namespace engine {

// The window and input services the object and its users reach (foreground window, cursor,
// keys and buttons, key state).
struct UserAccess {
  platform::Desktop& desktop;
  platform::InputInjector& injector;
  platform::KeyState& key_state;
};

// The process services (image names).
struct KernelAccess {
  platform::Processes& processes;
};

// A point of the 1920x1080 reference frame.
struct ReferencePoint {
  double x = 0.0;
  double y = 0.0;
};

inline constexpr int kReferenceWidth = 1920;
inline constexpr int kReferenceHeight = 1080;
inline constexpr int kMinClientWidth = 640;
inline constexpr int kMinClientHeight = 360;
inline constexpr int kEmergencyKey = 119;  // F8
inline constexpr double kClickSeconds = 0.05;
inline constexpr double kTapSeconds = 0.08;
inline constexpr int kWheelNotch = -120;
inline constexpr double kWatchdogPeriod = 0.005;
inline constexpr double kHeartbeatLimit = 0.5;

// The screen point of a reference point inside `box`: left + nearest integer of x*width/1920 (and
// the same for y), the products divided in floating point, ties to even.
std::pair<int, int> map_reference_point(const ReferencePoint& point, const platform::Box& box);

class WindowsInput {
 public:
  struct Options {
    bool start_watchdog = true;  // false: tests drive watchdog_pass() themselves
  };

  WindowsInput(UserAccess u, KernelAccess k, core::Clock& clock, core::Logger& log);
  WindowsInput(UserAccess u, KernelAccess k, core::Clock& clock, core::Logger& log, Options options);
  ~WindowsInput();
  WindowsInput(const WindowsInput&) = delete;
  WindowsInput& operator=(const WindowsInput&) = delete;

  const UserAccess u;
  const KernelAccess k;

  // Written by the engine run at the start of every loop iteration: first `tick` (the iteration's
  // start time on the object's clock), then `hwnd` (the result of game_window()).
  std::atomic<double> tick;
  std::atomic<platform::WindowId> hwnd{0};
  // Sets `tick` to the object's clock now. A step that keeps the engine thread longer than the
  // heartbeat limit while it still acts (a chore's play loop) calls it on every pass, so the
  // watchdog does not release that input as if the loop had stalled.
  void renew_heartbeat();
  // Set once by close(), never cleared.
  core::Event done;

  // Set once after construction by the engine run.
  void set_control_gate(core::InputGate* gate);
  void set_toggle_keys(std::vector<int> keys);

  // The foreground window when it belongs to the game client, else 0.
  platform::WindowId game_window();
  // The window's client area when it is at least 640x360, else nullopt.
  std::optional<platform::Box> capture_box(platform::WindowId window);

  bool held() const { return held_.load(); }
  bool key(int vk);
  bool emergency_pressed();
  bool input_blocked() const;

  bool set_left(bool down);
  bool press_for(double seconds);
  bool click_result(const ReferencePoint& point, const std::optional<platform::Box>& box);
  bool tap_key(int vk, double seconds = kTapSeconds);
  void release_keys(std::optional<double> now = std::nullopt);
  // Throws core::CodedError with the text "hook_wheel_delta must be an integer between -120 and
  // -1" for a delta outside -120..-1 (only while the guard passes).
  bool wheel_toward_user(int delta = kWheelNotch);
  void release_due(double now);
  // One pass of the watchdog: timed releases, the heartbeat, focus and gate rules, the emergency
  // key.
  void watchdog_pass();
  void close();

 private:
  bool guard_passes();
  bool keys_pending();
  void watchdog();

  core::Clock& clock_;
  core::Logger& log_;
  std::atomic<core::InputGate*> control_gate_{nullptr};
  std::mutex toggle_mutex_;
  std::vector<int> toggle_keys_{90};

  std::recursive_mutex lock_;
  std::atomic<bool> held_{false};
  double pulse_deadline_ = 0.0;
  std::vector<std::pair<int, double>> keys_held_;  // press order
  std::map<int, std::uint32_t> key_scans_;
  std::map<std::pair<platform::WindowId, long>, bool> cache_;  // engine thread only

  std::thread watchdog_thread_;
};

}  // namespace engine
