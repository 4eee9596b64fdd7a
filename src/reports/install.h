#pragma once
// Switches a worker to sealed reports and a tuning-free engine log, once, before the engine runs.
#include "core/json_fwd.h"
#include "core/log.h"
#include "reports/writer_factories.h"

namespace app {
struct EngineContext;
}

namespace reports {

// Log filter for the worker's root logger: the SESSION record keeps only the version, and the hook
// and cast click records lose their measurements. Matches the format text exactly, before any
// formatting; never withholds a record.
struct RedactTuning {
  bool operator()(core::LogRecord& record) const;
};

// Reads "diagnostics_key" from `public_config` (absent, null or empty: CodedError
// "protected_diagnostics_not_configured"), decodes it as base64url into a raw 32-byte X25519 public
// key (otherwise the decoding or key error), replaces both factories of `engine` with sealed ones
// that capture the key, and adds RedactTuning to `root`. A failure leaves `engine` and `root` as
// they were.
void install(WriterFactories& engine, const core::Json& public_config, core::Logger& root, WriterEnv env = {});
// The worker's call: the program's public configuration and the process-wide root logger.
void install(WriterFactories& engine);
// The worker's diagnostics installer: the run's writers become the sealed ones of install(engine),
// which the engine then reports with.
void install_sealed(app::EngineContext& context);

}  // namespace reports
