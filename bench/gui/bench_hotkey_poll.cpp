// The hotkey listener on the real X11 key state under a private Xvfb: one key read (target: no
// round trip, a few microseconds) and the listener's process CPU over 10 s with a three-key
// binding that is not held and no input: polling every 8 ms over a key state that answers at once
// (what the wake-ups alone cost on this machine), polling the X11 key state, and the X11 key
// state with the listener sleeping until a key changes (target: at most 0.1 % of one core).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/hotkey_listener.h"
#include "core/log.h"
#include "platform/key_state.h"
#include "support/process_cpu.h"
#include "support/xvfb_bench.h"

namespace {

std::string display_name;
const app::KeySet kBinding{0x11, 0x12, 0x74};  // Ctrl+Alt+F5

void BM_ReadKey(benchmark::State& state) {
  auto keys = platform::make_key_state({display_name});
  keys->key_down(0x11);  // connection and key map set up outside the timing
  for (auto _ : state) benchmark::DoNotOptimize(keys->key_down(0x11));
}
BENCHMARK(BM_ReadKey)->Unit(benchmark::kMicrosecond);

void BM_ListenerIdleCpu(benchmark::State& state) {
  constexpr double kSeconds = 10.0;
  constexpr const char* kLabels[] = {"no key state, polling", "x11 key state, polling", "x11 key state, waiting"};
  const bool x11 = state.range(0) != 0;
  const bool waits = state.range(0) == 2;
  state.SetLabel(kLabels[state.range(0)]);
  auto keys = platform::make_key_state({display_name});
  keys->key_down(0x11);
  app::HotkeyListener::WaitFn wait;
  if (waits) wait = [&](double timeout, core::Event& wake) { return keys->wait_for_change(timeout, wake); };
  for (auto _ : state) {
    const double before = bench::process_cpu_seconds();
    {
      app::HotkeyListener listener([] { return kBinding; }, [&](int vk) { return x11 && keys->key_down(vk); },
                                   [] { return true; }, [](const app::KeySet&) {}, core::Logger::root(),
                                   app::HotkeyListener::kPollInterval, wait);
      std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
    }
    const double used = bench::process_cpu_seconds() - before;
    state.SetIterationTime(kSeconds);
    state.counters["cpu_percent"] = used / kSeconds * 100.0;
    state.counters["cpu_us_per_poll"] = used / (kSeconds / 0.008) * 1e6;
  }
}
BENCHMARK(BM_ListenerIdleCpu)->DenseRange(0, 2)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->UseManualTime();

}  // namespace

int main(int argc, char** argv) { return bench::run_under_xvfb(argc, argv, display_name); }
