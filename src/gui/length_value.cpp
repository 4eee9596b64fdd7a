#include "gui/length_value.h"

#include <charconv>
#include <cmath>
#include <string>

#include "core/json.h"
#include "core/text.h"

namespace gui {

namespace {

constexpr double kDefaultLength = 3.0;

std::optional<double> parse_number(const std::string& raw) {
  std::string text = core::strip_py(raw);
  if (!text.empty() && text.front() == '+') text.erase(0, 1);  // from_chars takes no plus sign
  if (text.empty() || text.front() == '+') return std::nullopt;
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> read_length(const core::Json& stored) {
  std::optional<double> value;
  if (stored.is_boolean()) value = stored.get<bool>() ? 1.0 : 0.0;
  if (core::json_is_number(stored)) value = stored.get<double>();
  if (stored.is_string()) value = parse_number(stored.get<std::string>());
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

double lock_length(const core::Json& stored) { return read_length(stored).value_or(kDefaultLength); }

}  // namespace gui
