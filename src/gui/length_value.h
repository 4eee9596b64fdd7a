#pragma once
// Reading the stored line length ("length") the way the run configuration and the length field do.
#include <optional>

#include "core/json_fwd.h"

namespace gui {

// The length as a finite number of metres: a number as it is (true/false as 1/0), a text parsed as
// a number (blanks around it allowed, a leading sign too). Anything else, NaN and infinities give
// none.
std::optional<double> read_length(const core::Json& stored);

// The length a run locks the line at when the lock is on: `read_length`, or 3.0 when it gives none.
double lock_length(const core::Json& stored);

}  // namespace gui
