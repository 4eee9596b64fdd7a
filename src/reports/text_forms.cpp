#include "reports/text_forms.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/errors.h"
#include "core/json.h"
#include "core/pyjson.h"
#include "core/pynum.h"
#include "core/text.h"

namespace reports {
namespace {

void check_plain(const core::Json& value) {
  switch (value.type()) {
    case core::Json::value_t::binary:
      throw core::CodedError("unsupported_value", "Unsupported diagnostic value: bytes");
    case core::Json::value_t::array:
    case core::Json::value_t::object:
      for (const auto& item : value) check_plain(item);
      return;
    default:
      return;
  }
}

// Python repr() of a text: single quotes unless the text holds a single quote and no double one.
std::string py_text_repr(const std::string& text) {
  bool single = text.find('\'') != std::string::npos;
  bool dbl = text.find('"') != std::string::npos;
  char quote = (single && !dbl) ? '"' : '\'';
  std::string out(1, quote);
  for (unsigned char c : text) {
    if (c == static_cast<unsigned char>(quote) || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += quote;
  return out;
}

// Python str() of a value that a CSV cell receives (repr inside containers).
std::string py_str(const core::Json& value, bool nested) {
  switch (value.type()) {
    case core::Json::value_t::null:
      return nested ? "None" : "";
    case core::Json::value_t::boolean:
      return value.get<bool>() ? "True" : "False";
    case core::Json::value_t::number_integer:
      return std::to_string(value.get<long long>());
    case core::Json::value_t::number_unsigned:
      return std::to_string(value.get<unsigned long long>());
    case core::Json::value_t::number_float:
      return core::py_float_text(value.get<double>());
    case core::Json::value_t::string:
      return nested ? py_text_repr(value.get_ref<const std::string&>()) : value.get<std::string>();
    case core::Json::value_t::array: {
      std::string out = "[";
      bool first = true;
      for (const auto& item : value) {
        if (!first) out += ", ";
        first = false;
        out += py_str(item, true);
      }
      return out + "]";
    }
    case core::Json::value_t::object: {
      std::string out = "{";
      bool first = true;
      for (const auto& [key, item] : value.items()) {
        if (!first) out += ", ";
        first = false;
        out += py_text_repr(key) + ": " + py_str(item, true);
      }
      return out + "}";
    }
    default:
      throw core::CodedError("unsupported_value", "Unsupported diagnostic value: bytes");
  }
}

std::string quoted_if_needed(std::string text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

struct UtcParts {
  std::tm tm{};
  long long millis = 0;
};

UtcParts utc_parts(double epoch_seconds) {
  // datetime keeps microseconds (rounded half to even); the stamp then cuts them to milliseconds.
  long long micros = static_cast<long long>(core::round_half_even(epoch_seconds * 1e6));
  long long seconds = micros / 1000000;
  long long rest = micros % 1000000;
  if (rest < 0) {
    rest += 1000000;
    seconds -= 1;
  }
  UtcParts parts;
  std::time_t t = static_cast<std::time_t>(seconds);
  gmtime_r(&t, &parts.tm);
  parts.millis = rest / 1000;
  return parts;
}

}  // namespace

std::string json_text(const core::Json& value) {
  check_plain(value);
  return core::dumps(value, core::DumpOptions::raw_utf8());
}

std::string csv_cell(const core::Json& value) { return quoted_if_needed(py_str(value, false)); }

std::string csv_row(const std::vector<core::Json>& cells) {
  std::string out;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i) out += ',';
    out += csv_cell(cells[i]);
  }
  out += "\r\n";
  return out;
}

std::string csv_header(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += ',';
    out += quoted_if_needed(std::string(names[i]));
  }
  out += "\r\n";
  return out;
}

std::string utc_iso_millis(double epoch_seconds) {
  UtcParts p = utc_parts(epoch_seconds);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03lld+00:00", p.tm.tm_year + 1900, p.tm.tm_mon + 1,
                p.tm.tm_mday, p.tm.tm_hour, p.tm.tm_min, p.tm.tm_sec, p.millis);
  return buf;
}

std::string utc_folder_stamp(double epoch_seconds) {
  UtcParts p = utc_parts(epoch_seconds);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%d_%H-%M-%SZ", &p.tm);
  return buf;
}

std::string one_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending_space = false;
  for (char c : text) {
    if (c == '\n' || c == '\r') {
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) {
      out += " | ";
      pending_space = false;
    }
    out += c;
  }
  return out;
}

}  // namespace reports
