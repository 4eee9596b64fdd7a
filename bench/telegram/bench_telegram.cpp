// The CPU time an idle, connected bot spends in 20 s of long polling (no busy waiting: only the
// polls themselves), and what one call costs. The fake Bot API runs in a child process so that
// only the bot's own threads are measured.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/https_client.h"
#include "support/loopback_https/fake_bot_api.h"
#include "support/process_cpu.h"
#include "telegram/bot_api.h"
#include "telegram/local_telegram.h"
#include "unit/app/settings_test_env.h"

namespace {

const std::string kToken = "123456:ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghi";
constexpr double kIdleSeconds = 20.0;

// The fake in a child process: serves until the parent closes its end of the pipe.
class ChildFake {
 public:
  ChildFake() {
    int port_pipe[2];
    int stop_pipe[2];
    if (::pipe(port_pipe) != 0 || ::pipe(stop_pipe) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      ::close(port_pipe[0]);
      ::close(stop_pipe[1]);
      {
        test_support::FakeBotApi fake(kToken);
        fake.set_poll_hold(60.0);  // polls are held for the time-out they ask for
        const int port = fake.port();
        if (::write(port_pipe[1], &port, sizeof port) != sizeof port) ::_exit(1);
        char byte;
        while (::read(stop_pipe[0], &byte, 1) > 0) {}
      }
      ::_exit(0);
    }
    ::close(port_pipe[1]);
    ::close(stop_pipe[0]);
    stop_fd_ = stop_pipe[1];
    const bool read_port = ::read(port_pipe[0], &port_, sizeof port_) == sizeof port_;
    ::close(port_pipe[0]);
    if (!read_port) throw std::runtime_error("the fake did not start");
  }
  ~ChildFake() {
    ::close(stop_fd_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  std::string base_url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/bot"; }

 private:
  pid_t pid_ = -1;
  int stop_fd_ = -1;
  int port_ = 0;
};

void BM_IdleBotCpu(benchmark::State& state) {
  qf_test::SettingsEnv env;
  const auto ca = test_support::test_certificates().write_ca_file(env.root());
  ChildFake fake;  // before any thread of this process starts
  std::shared_ptr<platform::HttpsClient> https = platform::make_https_client(ca);
  for (auto _ : state) {
    std::atomic<int> connected{0};
    std::optional<telegram::LocalTelegram> bot;
    bot.emplace(
        [&](const std::string& name, core::Json values) {
          if (name == "telegram_status" && core::json_str(values, "status") == "connected") ++connected;
        },
        false,
        [&](const std::string& token) { return std::make_shared<telegram::BotAPI>(token, fake.base_url(), https); });
    bot->configure(core::Json{{"token", kToken}, {"owner_id", "42"}, {"enabled", true}, {"language", "en"}});
    while (connected.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double before = bench::process_cpu_seconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSeconds));
    const double used = bench::process_cpu_seconds() - before;
    state.SetIterationTime(kIdleSeconds);
    state.counters["cpu_ms_per_20s"] = used * 1000.0;
    state.counters["cpu_percent"] = used / kIdleSeconds * 100.0;
    bot.reset();
  }
}
BENCHMARK(BM_IdleBotCpu)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->UseManualTime();

// What one Bot API call costs this process (a new TLS connection each time): the idle bot pays
// this once per long poll.
void BM_BotApiCallCpu(benchmark::State& state) {
  qf_test::SettingsEnv env;
  const auto ca = test_support::test_certificates().write_ca_file(env.root());
  ChildFake fake;
  telegram::BotAPI api(kToken, fake.base_url(), platform::make_https_client(ca));
  double cpu = 0;
  for (auto _ : state) {
    const double before = bench::process_cpu_seconds();
    benchmark::DoNotOptimize(api.call("getMe", core::Json::object(), nullptr));
    cpu += bench::process_cpu_seconds() - before;
  }
  state.counters["cpu_ms_per_call"] = cpu * 1000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BotApiCallCpu)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
