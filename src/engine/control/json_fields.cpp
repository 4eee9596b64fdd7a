#include "engine/control/json_fields.h"

#include <string>

#include "core/errors.h"
#include "core/json.h"

namespace engine {

double required_number(const core::Json& map, std::string_view key, const char* code) {
  const core::Json* v = core::json_find(map, key);
  if (v == nullptr || !core::json_is_number(*v)) {
    throw core::CodedError(code, "missing number \"" + std::string(key) + "\"");
  }
  return v->get<double>();
}

std::optional<double> optional_number(const core::Json& map, std::string_view key) {
  const core::Json* v = core::json_find(map, key);
  if (v == nullptr || !core::json_is_number(*v)) return std::nullopt;
  return v->get<double>();
}

bool truthy_member(const core::Json& map, std::string_view key) {
  const core::Json* v = core::json_find(map, key);
  return v != nullptr && core::json_truthy(*v);
}

}  // namespace engine
