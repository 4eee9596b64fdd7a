#pragma once
// Required values of the engine configuration, read by name where the vision needs them.
#include <string_view>

#include "core/json_fwd.h"

namespace vision {

// cfg[key] as a number; a missing or non-numeric key throws core::CodedError("config_key_missing").
double required_number(const core::Json& cfg, std::string_view key);

// Python truth of cfg[key]; a missing key throws core::CodedError("config_key_missing").
bool required_truth(const core::Json& cfg, std::string_view key);

}  // namespace vision
