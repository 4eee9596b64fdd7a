#pragma once
// The committed table of Python results (tests/data/pyjson_golden.json, written by
// tools/golden/make_pyjson_golden.py). Read with nlohmann's own parser so that the table does
// not depend on the reader under test.
#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/json.h"

namespace core::test {

inline const Json& py_golden() {
  static const Json table = [] {
    std::ifstream in(std::string(QF_TEST_DATA_DIR) + "/pyjson_golden.json", std::ios::binary);
    if (!in) throw std::runtime_error("missing tests/data/pyjson_golden.json");
    std::stringstream text;
    text << in.rdbuf();
    return Json::parse(text.str());
  }();
  return table;
}

// A float written by Python's float.hex() ("-0x1.8p+1"), or "nan", "inf", "-inf".
inline double hex_float(std::string_view text) {
  if (text == "nan") return std::numeric_limits<double>::quiet_NaN();
  if (text == "inf") return std::numeric_limits<double>::infinity();
  if (text == "-inf") return -std::numeric_limits<double>::infinity();
  bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  if (text.substr(0, 2) != "0x") throw std::invalid_argument("not a hex float: " + std::string(text));
  text.remove_prefix(2);
  double value = 0.0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::hex);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size())
    throw std::invalid_argument("not a hex float: " + std::string(text));
  return negative ? -value : value;
}

// Bytes of a table case given as "text" (UTF-8) or "hex" (raw bytes that are not UTF-8).
inline std::string case_bytes(const Json& row) {
  if (row.contains("text")) return row["text"].get<std::string>();
  std::string hex = row["hex"].get<std::string>();
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

}  // namespace core::test
