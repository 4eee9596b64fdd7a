#include "app/python_text.h"

#include "core/json.h"
#include "core/pyjson.h"
#include "core/pynum.h"

namespace app {

std::string python_str(const core::Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "None";
  if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
  if (value.is_number_float()) return core::py_float_text(value.get<double>());
  if (value.is_number_unsigned()) return std::to_string(value.get<unsigned long long>());
  if (value.is_number_integer()) return std::to_string(value.get<long long>());
  return core::dumps(value, core::DumpOptions::raw_utf8());
}

}  // namespace app
