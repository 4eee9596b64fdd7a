#include "vision/config_values.h"

#include <string>

#include "core/errors.h"
#include "core/json.h"

namespace vision {
namespace {

// A missing entry reads as Python's KeyError; one that is there but of the wrong kind says so.
core::CodedError config_error(std::string_view key, const core::Json* found) {
  const std::string name(key);
  return core::CodedError("config_key_missing", found == nullptr
                                                    ? "KeyError: '" + name + "'"
                                                    : "configuration value '" + name + "' is not a number");
}

}  // namespace

double required_number(const core::Json& cfg, std::string_view key) {
  return core::json_required_num(cfg, key, config_error);
}

bool required_truth(const core::Json& cfg, std::string_view key) {
  return core::json_truthy(core::json_required(cfg, key, config_error));
}

}  // namespace vision
