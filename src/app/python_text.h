#pragma once
// The text form of a JSON value as the channel's peers print a value: text as it is, null as
// "None", booleans as "True"/"False", numbers in their shortest round-trip form ("3.0", "0.0",
// "12"), arrays and objects as their JSON text.
#include <string>

#include "core/json_fwd.h"

namespace app {

std::string python_str(const core::Json& value);

}  // namespace app
