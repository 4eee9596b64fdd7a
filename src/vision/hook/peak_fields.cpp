#include "vision/hook/peak_fields.h"

#include <cmath>
#include <string>

#include "core/errors.h"
#include "core/json.h"
#include "core/pynum.h"

namespace vision::peak_fields {

double number(const core::Json& peak, std::string_view key) {
  return core::json_required_num(peak, key, [](std::string_view name, const core::Json*) {
    return core::CodedError("peak_value_invalid",
                            "wave peak value '" + std::string(name) + "' is missing or not a number");
  });
}

std::optional<double> finite_number(const core::Json& peak, std::string_view key) {
  const std::optional<double> value = core::json_num_opt(peak, key);
  if (value && !std::isfinite(*value)) return std::nullopt;
  return value;
}

double apex_distance(const core::Json& peak) {
  return core::json_find(peak, "apex_distance") != nullptr ? number(peak, "apex_distance") : number(peak, "distance");
}

core::Json rounded(double value, int places) { return core::round_places(value, places); }

core::Json number_or_null(std::optional<double> value) { return value ? core::Json(*value) : core::Json(nullptr); }

}  // namespace vision::peak_fields
