#pragma once
// Reading values of bite-wave peak records (ordered JSON maps) for the hook timers.
#include <optional>
#include <string_view>

#include "core/json_fwd.h"

namespace vision::peak_fields {

// The number stored under `key`. A missing or non-numeric value is a broken record and throws
// core::CodedError("peak_value_invalid").
double number(const core::Json& peak, std::string_view key);

// The number under `key` when it is present, numeric and finite; none otherwise.
std::optional<double> finite_number(const core::Json& peak, std::string_view key);

// "apex_distance", or "distance" for a record without an apex.
double apex_distance(const core::Json& peak);

// A number rounded to `places` decimals (halves to even) as a JSON float.
core::Json rounded(double value, int places);

// An optional number as a JSON float, or null.
core::Json number_or_null(std::optional<double> value);

}  // namespace vision::peak_fields
