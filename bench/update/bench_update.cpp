// The update download over loopback HTTPS at the largest offered size (throughput, memory that
// stays flat, spacing of progress reports) and the file digest's throughput.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "core/crypto.h"
#include "platform/files.h"
#include "support/loopback_https/fake_update_service.h"
#include "support/signed_offers.h"
#include "support/test_env.h"
#include "update/secure_update.h"

namespace {

constexpr std::size_t kBlock = 1048576;

double peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// The digest of `block` repeated up to `size` bytes.
std::string repeated_sha256(const std::string& block, std::size_t size) {
  core::crypto::Sha256 hash;
  for (std::size_t done = 0; done < size; done += block.size())
    hash.update(std::string_view(block).substr(0, std::min(block.size(), size - done)));
  return hash.hex_digest();
}

void BM_LoopbackDownloadLargestUpdate(benchmark::State& state) {
  test_support::TempFolder root("qf-bench-update");
  const auto ca = test_support::test_certificates().write_ca_file(root.path());
  test_support::FakeUpdateService service;
  const std::string block = test_support::program_bytes(kBlock);
  const auto size = static_cast<std::size_t>(update::MAX_SIZE);
  service.set_repeated_file(block, size);
  core::Json payload = test_support::OfferSigner::payload(service.file_url(), "");
  payload["size"] = update::MAX_SIZE;
  payload["sha256"] = repeated_sha256(block, size);
  std::shared_ptr<platform::HttpsClient> https = platform::make_https_client(ca);
  const auto directory = root.path() / "updates";

  const double rss_before = peak_rss_mib();
  std::size_t reports = 0;
  double seconds = 0;
  for (auto _ : state) {
    update::Transport transport([https](const platform::HttpsRequest& request) { return https->open(request); });
    const auto start = std::chrono::steady_clock::now();
    const auto file = transport.download(payload, directory, [&](const update::Progress&) { ++reports; });
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    std::filesystem::remove(file);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["peak_rss_growth_MiB"] = peak_rss_mib() - rss_before;
  state.counters["progress_reports_per_s"] = reports / seconds;
}
BENCHMARK(BM_LoopbackDownloadLargestUpdate)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime();

void BM_ShaFile(benchmark::State& state) {
  test_support::TempFolder root("qf-bench-sha");
  const auto path = root.path() / "file.bin";
  {
    std::ofstream out(path, std::ios::binary);
    const std::string block = test_support::program_bytes(kBlock);
    for (int i = 0; i < 256; ++i) out << block;
  }
  for (auto _ : state) benchmark::DoNotOptimize(platform::file_sha256(path));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 256 * kBlock));
}
BENCHMARK(BM_ShaFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
