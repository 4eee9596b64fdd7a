#include "core/json.h"

#include <cstdint>
#include <limits>
#include <string>

#include "core/errors.h"

namespace core {

const Json* json_find(const Json& j, std::string_view key) {
  if (!j.is_object()) return nullptr;
  const auto& members = j.get_ref<const Json::object_t&>();
  for (const auto& member : members) {
    if (member.first == key) return &member.second;
  }
  return nullptr;
}

bool json_is_number(const Json& v) { return v.is_number(); }  // nlohmann never counts booleans as numbers

double json_num(const Json& j, std::string_view key, double fallback) {
  const Json* v = json_find(j, key);
  return v != nullptr && v->is_number() ? v->get<double>() : fallback;
}

long long json_int(const Json& j, std::string_view key, long long fallback) {
  const Json* v = json_find(j, key);
  if (v == nullptr) return fallback;
  if (v->is_number_unsigned()) {
    // An unsigned value above the signed range cannot be given as long long.
    auto value = v->get<unsigned long long>();
    return value <= static_cast<unsigned long long>(std::numeric_limits<long long>::max())
               ? static_cast<long long>(value)
               : fallback;
  }
  return v->is_number_integer() ? v->get<long long>() : fallback;
}

std::string json_str(const Json& j, std::string_view key, std::string_view fallback) {
  const Json* v = json_find(j, key);
  return v != nullptr && v->is_string() ? v->get<std::string>() : std::string(fallback);
}

bool json_is_true(const Json& j, std::string_view key) {
  const Json* v = json_find(j, key);
  return v != nullptr && v->is_boolean() && v->get<bool>();
}

std::optional<double> json_num_opt(const Json& j, std::string_view key) {
  const Json* v = json_find(j, key);
  if (v == nullptr || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

double json_required_num(const Json& j, std::string_view key, const char* code) {
  return json_required_num(j, key, [code](std::string_view name, const Json*) {
    return CodedError(code, "missing number \"" + std::string(name) + "\"");
  });
}

bool json_is_true_or(const Json& j, std::string_view key, bool absent) {
  return json_find(j, key) == nullptr ? absent : json_is_true(j, key);
}

bool json_truthy_or(const Json& j, std::string_view key, bool absent) {
  const Json* v = json_find(j, key);
  return v == nullptr ? absent : json_truthy(*v);
}

Json json_member_or(const Json& j, std::string_view key, const Json& absent) {
  const Json* v = json_find(j, key);
  return v != nullptr ? *v : absent;
}

Json json_member_or_null(const Json& j, std::string_view key) { return json_member_or(j, key, Json()); }

bool json_truthy(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return false;
    case Json::value_t::boolean:
      return v.get<bool>();
    case Json::value_t::number_integer:
      return v.get<std::int64_t>() != 0;
    case Json::value_t::number_unsigned:
      return v.get<std::uint64_t>() != 0;
    case Json::value_t::number_float:
      return v.get<double>() != 0.0;  // NaN is true, as in Python
    case Json::value_t::string:
      return !v.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object:
      return !v.empty();
    case Json::value_t::binary:
      return !v.get_binary().empty();
  }
  return false;
}

}  // namespace core
