#pragma once
// The one text form in which the engine writes maps, lists, booleans and numbers into its log
// records and console lines: JSON text with non-ASCII characters kept.
#include <string>

#include "core/json_fwd.h"

namespace engine {

std::string text_form(const core::Json& value);

}  // namespace engine
