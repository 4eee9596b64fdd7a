// Python's "%" operator for log records: conversions s r d i f F e E g G x X and %%, with the
// flags "-+ #0", width and precision (also "*"), counted in code points for texts.
#include <unicode/uchar.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "core/log.h"
#include "core/pynum.h"
#include "core/text.h"

namespace core {
namespace {

struct Spec {
  bool left = false;
  bool zero = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  long long width = 0;
  int precision = -1;
  char conversion = 0;
};

// Python's str.isprintable for one code point: everything but the categories Cc, Cf, Cs, Co,
// Cn, Zl, Zp and Zs, with the ASCII space as the one printable separator.
bool printable(char32_t cp) {
  if (cp == U' ') return true;
  switch (u_charType(static_cast<UChar32>(cp))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return false;
    default:
      return true;
  }
}

void append_hex_escape(std::string& out, char prefix, unsigned value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\%c%0*x", prefix, digits, value);
  out += buffer;
}

// Python's repr of a str. Bytes that are not UTF-8 are shown as \xNN.
std::string str_repr(const std::string& text) {
  const bool double_quotes = text.find('\'') != std::string::npos && text.find('"') == std::string::npos;
  const char quote = double_quotes ? '"' : '\'';
  std::string out(1, quote);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t length = 1;
    while (pos + length < text.size() && (static_cast<unsigned char>(text[pos + length]) & 0xC0) == 0x80 &&
           length < 4) {
      ++length;
    }
    const std::string_view piece(text.data() + pos, length);
    const auto decoded = decode_utf8(piece);
    if (!decoded || decoded->size() != 1) {
      append_hex_escape(out, 'x', static_cast<unsigned char>(text[pos]), 2);
      ++pos;
      continue;
    }
    const char32_t cp = decoded->front();
    if (cp == U'\\' || cp == static_cast<char32_t>(quote)) {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp == U'\n') {
      out += "\\n";
    } else if (cp == U'\r') {
      out += "\\r";
    } else if (cp == U'\t') {
      out += "\\t";
    } else if (!printable(cp)) {
      if (cp < 0x100) append_hex_escape(out, 'x', cp, 2);
      else if (cp < 0x10000) append_hex_escape(out, 'u', cp, 4);
      else append_hex_escape(out, 'U', cp, 8);
    } else {
      out.append(piece);
    }
    pos += length;
  }
  out += quote;
  return out;
}

std::string str_of(const LogArg& arg, bool repr) {
  if (const auto* text = std::get_if<std::string>(&arg)) return repr ? str_repr(*text) : *text;
  if (const auto* integer = std::get_if<long long>(&arg)) return std::to_string(*integer);
  if (const auto* real = std::get_if<double>(&arg)) return py_float_text(*real);
  return std::get<bool>(arg) ? "True" : "False";
}

void pad_text(std::string& out, const std::string& text, const Spec& spec) {
  const std::size_t length = cp_length(text);
  const std::size_t fill = spec.width > static_cast<long long>(length) ? spec.width - length : 0;
  if (!spec.left) out.append(fill, ' ');
  out += text;
  if (spec.left) out.append(fill, ' ');
}

// Lays out sign, prefix ("0x") and digits with the width and the "-", "0", "+" and " " flags.
void pad_number(std::string& out, bool negative, const std::string& prefix, const std::string& body, const Spec& spec) {
  const std::string sign = negative ? "-" : spec.plus ? "+" : spec.space ? " " : "";
  const std::size_t length = sign.size() + prefix.size() + body.size();
  const std::size_t fill = spec.width > static_cast<long long>(length) ? spec.width - length : 0;
  if (spec.left) {
    out += sign + prefix + body;
    out.append(fill, ' ');
  } else if (spec.zero) {
    out += sign + prefix;
    out.append(fill, '0');
    out += body;
  } else {
    out.append(fill, ' ');
    out += sign + prefix + body;
  }
}

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string unsigned_digits(unsigned long long value, int base) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, base);
  return std::string(buffer, result.ptr);
}

void format_integer(std::string& out, const LogArg& arg, const Spec& spec) {
  bool negative = false;
  std::string digits;
  const bool hex = spec.conversion == 'x' || spec.conversion == 'X';
  if (const auto* real = std::get_if<double>(&arg)) {
    if (hex) throw std::invalid_argument("%x format: an integer is required, not float");
    if (std::isnan(*real)) throw std::invalid_argument("cannot convert float NaN to integer");
    if (std::isinf(*real)) throw std::invalid_argument("cannot convert float infinity to integer");
    const double whole = std::trunc(*real);  // int(x)
    negative = whole < 0;
    digits = format_fixed(std::fabs(whole), 0);
  } else if (std::holds_alternative<std::string>(arg)) {
    throw std::invalid_argument(std::string("%") + spec.conversion +
                                " format: " + (hex ? "an integer" : "a real number") + " is required, not str");
  } else {
    const long long value = std::holds_alternative<bool>(arg) ? std::get<bool>(arg) : std::get<long long>(arg);
    negative = value < 0;
    const unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    digits = unsigned_digits(magnitude, hex ? 16 : 10);
  }
  if (spec.precision > static_cast<int>(digits.size())) digits.insert(0, spec.precision - digits.size(), '0');
  std::string prefix = hex && spec.alternate ? "0x" : "";
  if (spec.conversion == 'X') {
    digits = upper(digits);
    prefix = upper(prefix);
  }
  pad_number(out, negative, prefix, digits, spec);
}

std::string scientific(double x, int precision) {
  if (!std::isfinite(x)) return format_fixed(x, 0);  // "nan", "inf", "-inf"
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific, precision);
  return std::string(buffer, result.ptr);
}

void format_real(std::string& out, const LogArg& arg, const Spec& spec) {
  double x;
  if (const auto* real = std::get_if<double>(&arg)) x = *real;
  else if (const auto* integer = std::get_if<long long>(&arg)) x = static_cast<double>(*integer);
  else if (const auto* flag = std::get_if<bool>(&arg)) x = *flag ? 1.0 : 0.0;
  else throw std::invalid_argument("must be real number, not str");

  const int precision = spec.precision < 0 ? 6 : spec.precision;
  std::string text;
  switch (spec.conversion) {
    case 'f':
    case 'F':
      text = format_fixed(x, precision);
      break;
    case 'e':
    case 'E':
      text = scientific(x, precision);
      break;
    default:
      text = format_g(x, precision);
      break;
  }
  if (spec.conversion == 'F' || spec.conversion == 'E' || spec.conversion == 'G') text = upper(text);
  const bool negative = !text.empty() && text.front() == '-';
  pad_number(out, negative, "", negative ? text.substr(1) : text, spec);
}

class Formatter {
 public:
  Formatter(const std::string& format, const std::vector<LogArg>& args) : format_(format), args_(args) {}

  std::string run() {
    std::string out;
    out.reserve(format_.size() + 16 * args_.size());
    while (pos_ < format_.size()) {
      const std::size_t percent = format_.find('%', pos_);
      if (percent == std::string::npos) {
        out.append(format_, pos_, std::string::npos);
        break;
      }
      out.append(format_, pos_, percent - pos_);
      pos_ = percent + 1;
      convert(out, parse_spec());
    }
    if (next_arg_ < args_.size()) {
      throw std::invalid_argument("not all arguments converted during string formatting");
    }
    return out;
  }

 private:
  char peek() const {
    if (pos_ >= format_.size()) throw std::invalid_argument("incomplete format");
    return format_[pos_];
  }

  const LogArg& take_arg() {
    if (next_arg_ >= args_.size()) throw std::invalid_argument("not enough arguments for format string");
    return args_[next_arg_++];
  }

  long long star_value() {
    const LogArg& arg = take_arg();
    if (const auto* integer = std::get_if<long long>(&arg)) return *integer;
    if (const auto* flag = std::get_if<bool>(&arg)) return *flag;
    throw std::invalid_argument("* wants int");
  }

  long long number() {
    long long value = 0;
    while (peek() >= '0' && peek() <= '9') {
      value = value * 10 + (format_[pos_++] - '0');
      if (value > 1'000'000) throw std::invalid_argument("width or precision too big");
    }
    return value;
  }

  Spec parse_spec() {
    Spec spec;
    if (peek() == '(') throw std::invalid_argument("format requires a mapping");
    for (bool more = true; more;) {
      switch (peek()) {
        case '-':
          spec.left = true;
          break;
        case '+':
          spec.plus = true;
          break;
        case ' ':
          spec.space = true;
          break;
        case '#':
          spec.alternate = true;
          break;
        case '0':
          spec.zero = true;
          break;
        default:
          more = false;
          continue;
      }
      ++pos_;
    }
    if (peek() == '*') {
      ++pos_;
      spec.width = star_value();
      if (spec.width < 0) {
        spec.left = true;
        spec.width = -spec.width;
      }
    } else {
      spec.width = number();
    }
    if (peek() == '.') {
      ++pos_;
      long long precision;
      if (peek() == '*') {
        ++pos_;
        precision = star_value();
      } else {
        precision = number();
      }
      spec.precision = precision < 0 ? 0 : static_cast<int>(std::min(precision, 1'000'000LL));
    }
    while (peek() == 'h' || peek() == 'l' || peek() == 'L') ++pos_;
    spec.conversion = format_[pos_++];
    return spec;
  }

  void convert(std::string& out, const Spec& spec) {
    switch (spec.conversion) {
      case '%':
        out += '%';
        return;
      case 's':
      case 'r': {
        std::string text = str_of(take_arg(), spec.conversion == 'r');
        if (spec.precision >= 0) text = cp_truncate(text, static_cast<std::size_t>(spec.precision));
        pad_text(out, text, spec);
        return;
      }
      case 'd':
      case 'i':
      case 'x':
      case 'X':
        format_integer(out, take_arg(), spec);
        return;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
        format_real(out, take_arg(), spec);
        return;
      default: {
        char message[96];
        std::snprintf(message, sizeof message, "unsupported format character '%c' (0x%x) at index %zu", spec.conversion,
                      static_cast<unsigned char>(spec.conversion), pos_ - 1);
        throw std::invalid_argument(message);
      }
    }
  }

  const std::string& format_;
  const std::vector<LogArg>& args_;
  std::size_t pos_ = 0;
  std::size_t next_arg_ = 0;
};

}  // namespace

const char* level_name(LogLevel level) {
  switch (level) {
    case LogLevel::debug:
      return "DEBUG";
    case LogLevel::info:
      return "INFO";
    case LogLevel::warning:
      return "WARNING";
    case LogLevel::error:
      return "ERROR";
    case LogLevel::critical:
      return "CRITICAL";
  }
  return "NOTSET";
}

std::string percent_format(const std::string& format, const std::vector<LogArg>& args) {
  return Formatter(format, args).run();
}

std::string LogRecord::message() const {
  if (args.empty()) return format;
  try {
    return percent_format(format, args);
  } catch (const std::invalid_argument& error) {
    // A bad format must not lose the record or stop the caller: keep the text and the values.
    std::string text = format + " [bad log format: " + error.what() + "; arguments: (";
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (i) text += ", ";
      text += str_of(args[i], true);
    }
    return text + ")]";
  }
}

std::string log_time_stamp(double epoch_seconds) {
  const double whole = std::floor(epoch_seconds);
  const int millis = std::min(999, static_cast<int>((epoch_seconds - whole) * 1000.0));
  const std::time_t seconds = static_cast<std::time_t>(whole);
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[64];
  const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
  std::snprintf(buffer + length, sizeof buffer - length, ",%03d", millis);
  return buffer;
}

}  // namespace core
