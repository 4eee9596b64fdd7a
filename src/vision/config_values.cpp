#include "vision/config_values.h"

#include <string>

#include "core/errors.h"
#include "core/json.h"

namespace vision {
namespace {

const core::Json& required_key(const core::Json& cfg, std::string_view key) {
  const core::Json* value = core::json_find(cfg, key);
  if (value == nullptr) throw core::CodedError("config_key_missing", "KeyError: '" + std::string(key) + "'");
  return *value;
}

}  // namespace

double required_number(const core::Json& cfg, std::string_view key) {
  const core::Json& value = required_key(cfg, key);
  if (!core::json_is_number(value))
    throw core::CodedError("config_key_missing", "configuration value '" + std::string(key) + "' is not a number");
  return value.get<double>();
}

bool required_truth(const core::Json& cfg, std::string_view key) { return core::json_truthy(required_key(cfg, key)); }

}  // namespace vision
