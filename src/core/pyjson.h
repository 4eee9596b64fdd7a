#pragma once
// JSON text exactly as Python's json.dumps writes it and json.loads reads it.
// Every JSON text that leaves the process goes through here.
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/json_fwd.h"

namespace core {

struct DumpOptions {
  bool ensure_ascii = true;        // non-ASCII as \uXXXX (surrogate pairs beyond the BMP)
  std::string_view item_separator = ", ";
  std::string_view key_separator = ": ";
  bool allow_nan = true;           // NaN/Infinity/-Infinity; when false such a value throws
  bool sort_keys = false;

  static DumpOptions compact() {   // separators=(",", ":")
    DumpOptions o;
    o.item_separator = ",";
    o.key_separator = ":";
    return o;
  }
  static DumpOptions raw_utf8() {  // ensure_ascii=False
    DumpOptions o;
    o.ensure_ascii = false;
    return o;
  }
};

// Python json.dumps: floats in repr form ("1.0", "1e-05", "1e+16"), ints as ints, key order kept.
// Throws CodedError("json_value") for NaN/Infinity when allow_nan is false.
std::string dumps(const Json& value, const DumpOptions& options = {});

// Error of loads: code "json_decode", message says where and why.
class JsonDecodeError : public CodedError {
 public:
  explicit JsonDecodeError(const std::string& message) : CodedError("json_decode", message) {}
};

// Python json.loads of UTF-8 text: strict UTF-8, NaN/Infinity/-Infinity accepted, surrounding
// whitespace allowed, anything else after the value refused, duplicate keys keep the last value
// (in the first key's position). Integers that do not fit 64 bits are refused.
Json loads(std::string_view text);

}  // namespace core
