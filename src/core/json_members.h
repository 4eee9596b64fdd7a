#pragma once
// Member readers of JSON maps whose names say their rule: a default for a missing member, Python truth
// (`json_truthy_or`) or exactly true (`json_is_true_or`), a copy of the member or null, a required number.
#include <optional>
#include <string_view>

#include "core/json.h"

namespace core {

// j[key] as a double when it is a number (int or float, never a boolean), else none.
std::optional<double> json_num_opt(const Json& j, std::string_view key);

// j[key] as a double when it is a number (int or float, never a boolean); a missing key or any other
// value (null included) throws core::CodedError(code, "missing number \"<key>\"").
double json_required_num(const Json& j, std::string_view key, const char* code);

// Exactly-true rule with a default for a missing member: `absent` when `j` has no member `key`,
// otherwise true only when it is the boolean true (a stored null, 1 or "yes" is false).
bool json_is_true_or(const Json& j, std::string_view key, bool absent);

// Python truth of j[key]; `absent` when `j` has no member `key` (a stored null is false, 1 is true).
bool json_truthy_or(const Json& j, std::string_view key, bool absent);

// A copy of j[key]; `absent` when `j` has no member `key` (a stored null stays null).
Json json_member_or(const Json& j, std::string_view key, const Json& absent);

// A copy of j[key]; null when `j` has no member `key`.
Json json_member_or_null(const Json& j, std::string_view key);

}  // namespace core
