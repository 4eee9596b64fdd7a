#pragma once
// The line length the user sets on the fishing page: how the stored preference is read, how a
// typed length is checked, and how a length is written in the field.
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"

namespace gui {

// The stored "length" of `prefs` in metres: a number as it is, a text read as a number; 3.0 when
// it reads as no finite number (absent, unreadable text, NaN, an infinity or another type).
double stored_length(const core::Json& prefs);

// A typed length: white space trimmed at both ends and "," read as "."; then an optional sign,
// digits with at most one decimal point and an optional exponent ("2,5", "2.50", "25e-1"). Valid
// when it is above 0, a whole number of tenths, and written with one decimal needs at most 28
// significant digits. None for anything else.
std::optional<double> parse_length(std::string_view typed);

// The field's form: at most six significant digits, no trailing zeros (3.0 -> "3", 2.5 -> "2.5").
std::string length_text(double metres);

}  // namespace gui
