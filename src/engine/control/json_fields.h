#pragma once
// Reads of the measurement maps that the controllers receive (detection info, line readings).
#include <optional>
#include <string_view>

#include "core/json_fwd.h"

namespace engine {

// map[key] as a number; a missing or non-numeric value is a core::CodedError with `code`.
double required_number(const core::Json& map, std::string_view key, const char* code);
// map[key] as a number; missing, null or non-numeric gives none.
std::optional<double> optional_number(const core::Json& map, std::string_view key);
// Python truth of map[key]; a missing key counts as false.
bool truthy_member(const core::Json& map, std::string_view key);

}  // namespace engine
