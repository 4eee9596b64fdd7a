#pragma once
// JSON text exactly as Python's json.dumps writes it and json.loads reads it.
// Every JSON text that leaves the process goes through here.
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/json_fwd.h"

namespace core {

struct DumpOptions {
  bool ensure_ascii = true;  // non-ASCII as \uXXXX (surrogate pairs beyond the BMP)
  std::string_view item_separator = ", ";
  std::string_view key_separator = ": ";
  bool allow_nan = true;  // NaN/Infinity/-Infinity; when false such a value throws
  bool sort_keys = false;

  static DumpOptions compact() {  // separators=(",", ":")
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
// Throws CodedError("json_value") for NaN/Infinity when allow_nan is false, for a string or key
// that is not valid UTF-8 (never passed through or replaced), and for binary values.
std::string dumps(const Json& value, const DumpOptions& options = {});

// Error of loads: code "json_decode", message says where and why.
class JsonDecodeError : public CodedError {
 public:
  explicit JsonDecodeError(const std::string& message) : CodedError("json_decode", message) {}
};

// Python json.loads of UTF-8 text: strict UTF-8, NaN/Infinity/-Infinity accepted, surrounding
// whitespace allowed, anything else after the value refused, duplicate keys keep the last value
// (in the first key's position). Integers that do not fit 64 bits are refused.
// Numbers with a fraction or exponent are floats (overflow gives +-inf, underflow +-0.0), others
// integers: number_integer when they fit int64, number_unsigned above that up to 2^64 - 1.
// Refused beyond what Python refuses: a lone surrogate escape ("\ud800" has no UTF-8 form),
// integers outside 64 bits, and containers nested more than 512 levels deep. A leading BOM is
// refused as Python does for str. Where Python refuses a text too, the message is Python's own
// ("Expecting value: line 1 column 1 (char 0)").
Json loads(std::string_view text);

}  // namespace core
