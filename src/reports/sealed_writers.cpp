#include "reports/sealed_writers.h"

#include "core/crypto.h"
#include "core/errors.h"
#include "core/json.h"
#include "reports/redacted_formats.h"

namespace reports {
namespace {

std::string recipient_key(const core::Json& public_config) {
  const core::Json* value = core::json_find(public_config, "diagnostics_key");
  if (!value || !core::json_truthy(*value)) throw core::CodedError("protected_diagnostics_not_configured");
  if (!value->is_string()) throw core::CodedError("invalid_diagnostics_key", "diagnostics_key is not text");
  std::string key = core::crypto::unb64(value->get<std::string>());
  if (key.size() != 32)
    throw core::CodedError("invalid_diagnostics_key",
                           "An X25519 public key is 32 bytes long, got " + std::to_string(key.size()));
  return key;
}

}  // namespace

bool RedactTuning::operator()(core::LogRecord& record) const {
  if (record.format == kSessionFormat) {
    record.format = "SESSION version=%s (protected diagnostics)";
    if (record.args.size() > 1) record.args.resize(1);
  } else if (record.format == kHookClickFormat || record.format == kActionClickFormat) {
    record.format = "Input attempt recorded in protected diagnostics";
    record.args.clear();
  }
  return true;
}

WriterFactories sealed_writers(const core::Json& public_config, core::Logger& root, WriterEnv env) {
  WriterFactories sealed = sealed_writer_factories(recipient_key(public_config), std::move(env));
  root.add_filter(RedactTuning{});
  return sealed;
}

}  // namespace reports
