#pragma once
// What every chore test needs: the input object on fake platform services with the game window in
// front (its watchdog not started), a fake clock, a recording channel as the input gate, a fake
// screen and an engine log kept in memory.
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "core/clock.h"
#include "core/log.h"
#include "engine/input/windows_input.h"
#include "support/fake_desktop.h"
#include "support/fake_input_injector.h"
#include "support/fake_key_state.h"
#include "support/fake_processes.h"
#include "support/fake_screen_grabber.h"
#include "support/recording_channel.h"

namespace tasks_test {

inline constexpr platform::WindowId kGame = 0x400001;
inline constexpr platform::WindowId kOther = 0x600001;
inline constexpr platform::Box kReferenceBox{0, 0, 1920, 1080};

struct ChoreRig {
  ChoreRig() {
    log.add_sink(sink);
    desktop.add_window(kGame, 1234, kReferenceBox);
    desktop.add_window(kOther, 77, platform::Box{0, 0, 800, 600});
    desktop.set_foreground(kGame);
    channel.gate().set();
    input.set_control_gate(&channel);
    input.hwnd = kGame;
  }

  // Key-down events sent for the scan code (the digit 1 is 0x02, 2 is 0x03, N is 0x31).
  int key_downs(unsigned scan) const {
    char text[32];
    std::snprintf(text, sizeof text, "key 0x%02x flags=0x0008", scan);
    int n = 0;
    for (const auto& e : injector.events()) n += e == text;
    return n;
  }
  // Sends the key-ups of every tap, as the watchdog would once their time is over.
  void release_taps() { input.release_keys(); }

  test_support::FakeDesktop desktop;
  test_support::FakeInputInjector injector;
  test_support::FakeKeyState keys;
  test_support::FakeProcesses processes;
  test_support::FakeScreenGrabber screen;
  test_support::RecordingChannel channel;
  core::FakeClock clock{100.0};
  core::Logger log{"engine"};
  std::shared_ptr<core::MemorySink> sink = std::make_shared<core::MemorySink>();
  engine::WindowsInput input{engine::UserAccess{desktop, injector, keys}, engine::KernelAccess{processes}, clock, log,
                             engine::WindowsInput::Options{false}};
};

}  // namespace tasks_test
