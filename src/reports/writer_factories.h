#pragma once
// The engine's view of the report writers: two factories that the engine reads at the start of
// every run (plain by default; `install` replaces them once with sealed ones), and the run's
// opening and closing of both writers.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/json_fwd.h"
#include "core/log.h"
#include "reports/cycle_diagnostics.h"
#include "reports/fishing_report.h"
#include "reports/writer_env.h"

namespace reports {

struct WriterFactories {
  using ReportFactory = std::function<std::unique_ptr<FishingReport>(
      const core::Json& config, const std::string& version, const std::filesystem::path& root)>;
  using DiagnosticsFactory = std::function<std::unique_ptr<CycleDiagnostics>(
      const std::filesystem::path& path, const core::Json& config, const std::string& version)>;

  ReportFactory report;
  DiagnosticsFactory diagnostics;
};

// Writers whose files go through `env.view` (plain files unless set).
WriterFactories plain_writer_factories(WriterEnv env = {});
// Writers whose every file is sealed for `recipient_public_key` (raw 32-byte X25519 key).
WriterFactories sealed_writer_factories(std::string recipient_public_key, WriterEnv env = {});

struct RunWriters {
  std::unique_ptr<FishingReport> report;
  std::unique_ptr<CycleDiagnostics> diagnostics;
};

// The run's set-up steps for its writers: the report under `default_root`; on a file-system error
// the warning "Disk D reports unavailable; using local reports" and a second try under
// <data_folder>/reports (whose failure reaches the caller); then the diagnostics on the report's
// folder and the line "DETAILED_REPORT %s". Any failure is a set-up error of the run.
RunWriters open_run_writers(const WriterFactories& factories, const core::Json& config, const std::string& version,
                            const std::filesystem::path& data_folder, core::Logger& log,
                            const std::filesystem::path& default_root = DEFAULT_REPORT_ROOT);

// The run's ending for its writers: both end markers are queued first (diagnostics, then the report
// settled at `now`), then both writers are waited for against one shared deadline of
// `timeout_seconds`; "DIAGNOSTICS_WRITE_FAILED %s" is logged before "REPORT_WRITE_FAILED %s".
void close_run_writers(RunWriters& writers, double now, double timeout_seconds = WRITER_CLOSE_SECONDS);

}  // namespace reports
