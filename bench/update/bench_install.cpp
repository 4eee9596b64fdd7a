// The hand-over to the real installer and its swap, with stand-in programs in a temporary program
// folder: the old program's hand-over (start to its end, once the installer waits) and the swap
// (the old program's end to "installed", the new program's ready signal included).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/pyjson.h"
#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "support/signed_offers.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void put(const fs::path& path, const std::string& bytes, fs::perms perms) {
  fs::create_directories(path.parent_path());
  platform::write_atomic(path, bytes);
  fs::permissions(path, perms);
}

void BM_InstallHandOverAndSwap(benchmark::State& state) {
  const fs::path build = platform::process_executable().parent_path();
  const std::string standin = platform::read_file(build / "qf-update-standin");
  const std::string installer = platform::read_file(build / "assets" / "orlim" / "updater.exe");
  double hand_over = 0, swap = 0;
  for (auto _ : state) {
    state.PauseTiming();
    test_support::TempFolder root("qf-bench-install");
    const fs::path program = root.path() / "program" / "QUORVA_FISH";
    const fs::path updates = root.path() / "local" / "QUORVA_FISH" / "updates";
    test_support::OfferSigner signer;
    const std::string new_bytes = standin + "new";
    put(program, standin + "old", fs::perms::owner_all);
    put(program.parent_path() / "assets" / "orlim" / "updater.exe", installer, fs::perms::owner_all);
    put(program.parent_path() / "assets" / "security.json", core::dumps(signer.config()), fs::perms::owner_read);
    const core::Json payload = test_support::OfferSigner::payload("https://updates.invalid/f.exe", new_bytes);
    const fs::path source = updates / (payload["sha256"].get<std::string>() + ".exe");
    put(source, new_bytes, fs::perms::owner_read | fs::perms::owner_write);
    core::Json pending = core::Json::object();
    pending["envelope"] = signer.envelope(payload);
    pending["file"] = source.string();
    put(root.path() / "pending.json", core::dumps(pending), fs::perms::owner_all);
    put(root.path() / "role", "signals", fs::perms::owner_all);
    state.ResumeTiming();

    platform::SpawnRequest request;
    request.program = program;
    request.arguments = {"old-gui", (root.path() / "pending.json").string()};
    request.environment = {{"LOCALAPPDATA", (root.path() / "local").string()},
                           {"QF_STANDIN_ROLE", (root.path() / "role").string()}};
    const auto start = Clock::now();
    platform::Process::spawn(request)->wait(30);
    const auto handed_over = Clock::now();
    const fs::path status = updates / "update-result.json";
    while (Clock::now() - handed_over < std::chrono::seconds(30)) {
      std::error_code ignored;
      if (fs::exists(status, ignored) && platform::read_file(status).find("\"installed\"") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    hand_over += std::chrono::duration<double>(handed_over - start).count();
    swap += std::chrono::duration<double>(Clock::now() - handed_over).count();
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // the new stand-in ends
    state.ResumeTiming();
  }
  state.counters["hand_over_ms"] = 1000 * hand_over / state.iterations();
  state.counters["swap_ms"] = 1000 * swap / state.iterations();
}
BENCHMARK(BM_InstallHandOverAndSwap)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
