#include "reports/install.h"

#include <memory>

#include "app/engine_context.h"
#include "app/signed_envelope.h"
#include "core/errors.h"
#include "core/json.h"

namespace reports {
namespace {

constexpr const char* kSessionFormat = "SESSION version=%s config=%s";
constexpr const char* kHookClickFormat = "hook_peak_click score=%.3f info=%s timing=%s";
constexpr const char* kCastClickFormat = "%s score=%.3f info=%s timing=%s";

std::string recipient_key(const core::Json& public_config) {
  const core::Json* value = core::json_find(public_config, "diagnostics_key");
  if (!value || !core::json_truthy(*value)) throw core::CodedError("protected_diagnostics_not_configured");
  if (!value->is_string()) throw core::CodedError("invalid_diagnostics_key", "diagnostics_key is not text");
  std::string key = app::unb64(value->get<std::string>());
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
  } else if (record.format == kHookClickFormat || record.format == kCastClickFormat) {
    record.format = "Input attempt recorded in protected diagnostics";
    record.args.clear();
  }
  return true;
}

void install(WriterFactories& engine, const core::Json& public_config, core::Logger& root, WriterEnv env) {
  std::string key = recipient_key(public_config);
  engine = sealed_writer_factories(std::move(key), std::move(env));
  root.add_filter(RedactTuning{});
}

void install(WriterFactories& engine) { install(engine, app::public_config(), core::Logger::root()); }

void install_sealed(app::EngineContext& context) {
  auto factories = std::make_shared<WriterFactories>(plain_writer_factories());
  install(*factories);
  context.writers = std::move(factories);
}

}  // namespace reports
