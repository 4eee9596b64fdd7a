#include "reports/writer_factories.h"

#include <chrono>
#include <system_error>

namespace reports {

WriterFactories plain_writer_factories(WriterEnv env) {
  WriterFactories factories;
  factories.report = [env](const core::Json& config, const std::string& version, const std::filesystem::path& root) {
    return std::make_unique<FishingReport>(config, version, root, env);
  };
  factories.diagnostics = [env](const std::filesystem::path& path, const core::Json& config,
                                const std::string& version) {
    return std::make_unique<CycleDiagnostics>(path, config, version, DEFAULT_IMAGE_BUDGET_BYTES, env);
  };
  return factories;
}

WriterFactories sealed_writer_factories(std::string recipient_public_key, WriterEnv env) {
  env.view = sealed_view(std::move(recipient_public_key));
  return plain_writer_factories(std::move(env));
}

RunWriters open_run_writers(const WriterFactories& factories, const core::Json& config, const std::string& version,
                            const std::filesystem::path& data_folder, core::Logger& log,
                            const std::filesystem::path& default_root) {
  RunWriters writers;
  try {
    writers.report = factories.report(config, version, default_root);
  } catch (const std::system_error&) {
    log.warning("Disk D reports unavailable; using local reports");
    writers.report = factories.report(config, version, data_folder / "reports");
  }
  writers.diagnostics = factories.diagnostics(writers.report->path(), config, version);
  log.info("DETAILED_REPORT %s", {writers.report->path().string()});
  return writers;
}

void close_run_writers(RunWriters& writers, double now, double timeout_seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                         std::chrono::duration<double>(timeout_seconds));
  if (writers.diagnostics) writers.diagnostics->begin_close();
  if (writers.report) writers.report->begin_close(now);
  if (writers.diagnostics) writers.diagnostics->finish_close(deadline);
  if (writers.report) writers.report->finish_close(deadline);
}

}  // namespace reports
