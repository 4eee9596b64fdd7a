#pragma once
// Switches a worker to sealed reports and a tuning-free engine log, once, before the engine runs.
#include "core/json_fwd.h"
#include "core/log.h"
#include "reports/writer_factories.h"

namespace reports {

// Log filter for the worker's root logger: the SESSION record keeps only the version, and the hook
// and cast click records lose their measurements. Matches the format text exactly, before any
// formatting; never withholds a record.
struct RedactTuning {
  bool operator()(core::LogRecord& record) const;
};

// Reads "diagnostics_key" from `public_config` (absent, null or empty: CodedError
// "protected_diagnostics_not_configured"), decodes it as base64url into a raw 32-byte X25519 public
// key (otherwise the decoding or key error), adds RedactTuning to `root` and gives both writer
// factories sealed for that key. A failure leaves `root` as it was.
WriterFactories sealed_writers(const core::Json& public_config, core::Logger& root, WriterEnv env = {});

}  // namespace reports
