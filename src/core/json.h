#pragma once
// The JSON value type with read helpers that name their default at the call site.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/json_fwd.h"

namespace core {

// j[key] as a double when it is a number (int or float, never a boolean), else `fallback`.
// A missing key, a non-object `j`, null or any other type all give `fallback`.
double json_num(const Json& j, std::string_view key, double fallback);

// j[key] as an integer when it is an integer number (not a float, not a boolean), else `fallback`.
long long json_int(const Json& j, std::string_view key, long long fallback);

// j[key] as text when it is a string, else `fallback`.
std::string json_str(const Json& j, std::string_view key, std::string_view fallback = {});

// True only when j[key] is exactly the boolean true.
bool json_is_true(const Json& j, std::string_view key);

// Python truth of a value: null, false, 0, 0.0, "", [] and {} are false; everything else is true.
bool json_truthy(const Json& v);

// True when v is an int or float number (booleans are not numbers here).
bool json_is_number(const Json& v);

// Member `key` of object `j`, or nullptr when `j` is not an object or has no such member.
const Json* json_find(const Json& j, std::string_view key);

}  // namespace core
