#pragma once
// The text forms of the report and diagnostics files: JSON values as Python's json.dumps writes them
// (raw UTF-8, ", " and ": "), CSV rows as Python's csv writer with QUOTE_MINIMAL writes them, and the
// UTC time stamps of records and session folders.
#include <string>
#include <string_view>
#include <vector>

#include "core/json_fwd.h"

namespace reports {

// JSON text of a recorded value: key order kept, non-ASCII as itself, NaN/Infinity as bare tokens.
// A value without a JSON form (a binary blob) fails with "Unsupported diagnostic value: bytes".
std::string json_text(const core::Json& value);

// One CSV cell: texts unchanged, integers in decimal, floats as Python repr (nan, inf, -inf),
// True/False, null as empty; lists and maps as Python's str() of them. Quoted (inner quotes
// doubled) only when it holds a comma, a double quote, CR or LF.
std::string csv_cell(const core::Json& value);
// The cells joined by commas, ended by CR LF.
std::string csv_row(const std::vector<core::Json>& cells);
std::string csv_header(const std::vector<std::string_view>& names);

// "YYYY-MM-DDTHH:MM:SS.mmm+00:00" of an epoch time; the milliseconds are cut, not rounded.
std::string utc_iso_millis(double epoch_seconds);
// "YYYY-MM-DD_HH-MM-SSZ" of an epoch time (UTC).
std::string utc_folder_stamp(double epoch_seconds);

// One line of an error's description ("Kind: message"), for records and failure logs.
std::string one_line(std::string_view text);

}  // namespace reports
