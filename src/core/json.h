#pragma once
// The JSON value type with its one set of read helpers. Each names its rule: a default given at the
// call site for a missing member, Python truth (`json_truthy*`) or exactly true (`json_is_true*`),
// a copy of the member or null, and required members whose failure the caller chooses.
#include <concepts>
#include <optional>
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

// j[key] as a double when it is a number (int or float, never a boolean), else none.
std::optional<double> json_num_opt(const Json& j, std::string_view key);

// Exactly-true rule with a default for a missing member: `absent` when `j` has no member `key`,
// otherwise true only when it is the boolean true (a stored null, 1 or "yes" is false).
bool json_is_true_or(const Json& j, std::string_view key, bool absent);

// Python truth of j[key]; `absent` when `j` has no member `key` (a stored null is false, 1 is true).
bool json_truthy_or(const Json& j, std::string_view key, bool absent);

// A copy of j[key]; `absent` when `j` has no member `key` (a stored null stays null).
Json json_member_or(const Json& j, std::string_view key, const Json& absent);

// A copy of j[key]; null when `j` has no member `key`.
Json json_member_or_null(const Json& j, std::string_view key);

// Makes the exception a required member's reader throws, from the member's name and the member as
// found (nullptr when `j` has none); each caller keeps its own error type, code and text this way.
template <class F>
concept JsonRequiredError = std::invocable<F&, std::string_view, const Json*>;

// The member j[key] itself; a missing one throws make_error(key, nullptr).
template <JsonRequiredError MakeError>
const Json& json_required(const Json& j, std::string_view key, MakeError&& make_error) {
  const Json* found = json_find(j, key);
  if (found == nullptr) throw make_error(key, found);
  return *found;
}

// j[key] as a double when it is a number (int or float, never a boolean); a missing key or any
// other value (null included) throws make_error(key, the member or nullptr).
template <JsonRequiredError MakeError>
double json_required_num(const Json& j, std::string_view key, MakeError&& make_error) {
  const Json* found = json_find(j, key);
  if (found == nullptr || !found->is_number()) throw make_error(key, found);
  return found->get<double>();
}

// The same with core::CodedError(code, "missing number \"<key>\"") as the failure.
double json_required_num(const Json& j, std::string_view key, const char* code);

}  // namespace core
