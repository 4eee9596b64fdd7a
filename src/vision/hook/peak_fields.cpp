#include "vision/hook/peak_fields.h"

#include <cmath>
#include <string>

#include "core/errors.h"
#include "core/json.h"
#include "core/pynum.h"

namespace vision::peak_fields {

double number(const core::Json& peak, std::string_view key) {
  const core::Json* value = core::json_find(peak, key);
  if (value == nullptr || !value->is_number())
    throw core::CodedError("peak_value_invalid",
                           "wave peak value '" + std::string(key) + "' is missing or not a number");
  return value->get<double>();
}

std::optional<double> finite_number(const core::Json& peak, std::string_view key) {
  const core::Json* value = core::json_find(peak, key);
  if (value == nullptr || !value->is_number()) return std::nullopt;
  const double v = value->get<double>();
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

core::Json value_or_null(const core::Json& peak, std::string_view key) {
  const core::Json* value = core::json_find(peak, key);
  return value == nullptr ? core::Json(nullptr) : *value;
}

double apex_distance(const core::Json& peak) {
  return core::json_find(peak, "apex_distance") != nullptr ? number(peak, "apex_distance") : number(peak, "distance");
}

core::Json rounded(double value, int places) { return core::round_places(value, places); }

core::Json number_or_null(std::optional<double> value) { return value ? core::Json(*value) : core::Json(nullptr); }

}  // namespace vision::peak_fields
