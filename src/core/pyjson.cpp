#include "core/pyjson.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/json.h"
#include "core/pynum.h"
#include "core/text.h"

namespace core {
namespace {

// Containers nested deeper than this are refused by loads (hostile input must not exhaust the stack).
constexpr int kMaxDepth = 512;
// Objects with more members than this get a key index while loading (duplicate keys stay linear-time).
constexpr std::size_t kIndexedObjectSize = 16;

// ---------------------------------------------------------------------------------------------
// dumps

void append_u_escape(std::string& out, unsigned value) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

class Writer {
 public:
  explicit Writer(const DumpOptions& options) : options_(options) {}

  void value(const Json& v) {
    switch (v.type()) {
      case Json::value_t::null:
        out_ += "null";
        break;
      case Json::value_t::boolean:
        out_ += v.get<bool>() ? "true" : "false";
        break;
      case Json::value_t::number_integer:
        out_ += std::to_string(v.get<std::int64_t>());
        break;
      case Json::value_t::number_unsigned:
        out_ += std::to_string(v.get<std::uint64_t>());
        break;
      case Json::value_t::number_float:
        number(v.get<double>());
        break;
      case Json::value_t::string:
        string(v.get_ref<const std::string&>());
        break;
      case Json::value_t::array:
        array(v);
        break;
      case Json::value_t::object:
        object(v);
        break;
      default:
        throw CodedError("json_value", std::string("Object of type ") + v.type_name() + " is not JSON serializable");
    }
  }

  std::string take() { return std::move(out_); }

 private:
  void number(double x) {
    if (std::isfinite(x)) {
      out_ += py_float_text(x);
      return;
    }
    const char* text = std::isnan(x) ? "NaN" : (x > 0 ? "Infinity" : "-Infinity");
    if (!options_.allow_nan)
      throw CodedError("json_value", std::string("Out of range float values are not JSON compliant: ") + text);
    out_ += text;
  }

  void string(std::string_view s) {
    out_ += '"';
    bool ascii_only = std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii_only) {
      for (char c : s) ascii(static_cast<unsigned char>(c));
    } else if (!options_.ensure_ascii) {
      if (!is_valid_utf8(s)) throw CodedError("json_value", "String is not valid UTF-8");
      for (char c : s) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
          ascii(byte);
        } else {
          out_ += c;
        }
      }
    } else {
      auto code_points = decode_utf8(s);
      if (!code_points) throw CodedError("json_value", "String is not valid UTF-8");
      for (char32_t cp : *code_points) {
        if (cp < 0x80) {
          ascii(static_cast<unsigned char>(cp));
        } else if (cp >= 0x10000) {
          append_u_escape(out_, 0xD800 + ((cp - 0x10000) >> 10));
          append_u_escape(out_, 0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
          append_u_escape(out_, cp);
        }
      }
    }
    out_ += '"';
  }

  void ascii(unsigned char c) {
    switch (c) {
      case '"':
        out_ += "\\\"";
        return;
      case '\\':
        out_ += "\\\\";
        return;
      case '\n':
        out_ += "\\n";
        return;
      case '\r':
        out_ += "\\r";
        return;
      case '\t':
        out_ += "\\t";
        return;
      case '\b':
        out_ += "\\b";
        return;
      case '\f':
        out_ += "\\f";
        return;
      default:
        break;
    }
    // Python escapes DEL only in ensure_ascii mode (it is outside ' '..'~').
    if (c < 0x20 || (c == 0x7F && options_.ensure_ascii)) {
      append_u_escape(out_, c);
    } else {
      out_ += static_cast<char>(c);
    }
  }

  void array(const Json& v) {
    out_ += '[';
    bool first = true;
    for (const Json& item : v) {
      if (!first) out_ += options_.item_separator;
      first = false;
      value(item);
    }
    out_ += ']';
  }

  void object(const Json& v) {
    const auto& members = v.get_ref<const Json::object_t&>();
    out_ += '{';
    if (options_.sort_keys) {
      std::vector<const Json::object_t::value_type*> order;
      order.reserve(members.size());
      for (const auto& member : members) order.push_back(&member);
      // Byte order of UTF-8 equals code point order, which is how Python sorts str keys.
      std::sort(order.begin(), order.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
      for (const auto* member : order) member_text(*member, member == order.front());
    } else {
      for (const auto& member : members) member_text(member, &member == &members.front());
    }
    out_ += '}';
  }

  void member_text(const Json::object_t::value_type& member, bool first) {
    if (!first) out_ += options_.item_separator;
    string(member.first);
    out_ += options_.key_separator;
    value(member.second);
  }

  const DumpOptions& options_;
  std::string out_;
};

// ---------------------------------------------------------------------------------------------
// loads

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Json document() {
    if (!is_valid_utf8(text_)) throw JsonDecodeError("Text is not valid UTF-8");
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") fail("Unexpected UTF-8 BOM (decode using utf-8-sig)", 0);
    skip_space();
    Json result = value(0);
    skip_space();
    if (pos_ != text_.size()) fail("Extra data", pos_);
    if (deferred_) fail(deferred_->first, deferred_->second);
    return result;
  }

 private:
  [[noreturn]] void fail(const std::string& what, std::size_t at) const {
    // Python's message form: line and column count from 1, char counts code points from 0.
    std::size_t line = 1, column = 1, chars = 0;
    for (std::size_t i = 0; i < at && i < text_.size(); ++i) {
      if ((static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) continue;
      ++chars;
      if (text_[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    throw JsonDecodeError(what + ": line " + std::to_string(line) + " column " + std::to_string(column) + " (char " +
                          std::to_string(chars) + ")");
  }

  // Text that Python accepts but a Json cannot hold is refused once the whole text has been read,
  // so that a text Python refuses always gets Python's own message.
  void defer(const std::string& what, std::size_t at) {
    if (!deferred_) deferred_.emplace(what, at);
  }

  void skip_space() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
  }

  bool starts_with(std::string_view word) const { return text_.substr(pos_, word.size()) == word; }

  char peek(std::size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }

  bool at_end() const { return pos_ >= text_.size(); }

  Json value(int depth) {
    if (at_end()) fail("Expecting value", pos_);
    static constexpr double kInf = std::numeric_limits<double>::infinity();
    switch (text_[pos_]) {
      case '"':
        return Json(string());
      case '{':
        return object(depth + 1);
      case '[':
        return array(depth + 1);
      default:
        break;
    }
    if (literal("null")) return Json(nullptr);
    if (literal("true")) return Json(true);
    if (literal("false")) return Json(false);
    if (literal("NaN")) return Json(std::numeric_limits<double>::quiet_NaN());
    if (literal("Infinity")) return Json(kInf);
    if (literal("-Infinity")) return Json(-kInf);
    return number();
  }

  bool literal(std::string_view word) {
    if (!starts_with(word)) return false;
    pos_ += word.size();
    return true;
  }

  Json number() {
    std::size_t start = pos_;
    std::size_t i = pos_;
    auto digit_at = [&](std::size_t k) { return k < text_.size() && is_digit(text_[k]); };
    if (i < text_.size() && text_[i] == '-') ++i;
    if (digit_at(i) && text_[i] != '0') {
      while (digit_at(i)) ++i;
    } else if (digit_at(i)) {
      ++i;
    } else {
      fail("Expecting value", start);
    }
    bool is_float = false;
    if (i < text_.size() && text_[i] == '.' && digit_at(i + 1)) {
      is_float = true;
      i += 2;
      while (digit_at(i)) ++i;
    }
    if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
      std::size_t k = i + 1;
      if (k < text_.size() && (text_[k] == '-' || text_[k] == '+')) ++k;
      if (digit_at(k)) {
        while (digit_at(k)) ++k;
        is_float = true;
        i = k;
      }
    }
    pos_ = i;
    std::string_view digits = text_.substr(start, i - start);
    return is_float ? Json(float_value(digits)) : integer_value(digits, start);
  }

  static double float_value(std::string_view digits) {
    double value = 0.0;
    auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec != std::errc::result_out_of_range) return value;
    // Out of range: too large gives an infinity, too small a zero (as Python's float()).
    bool negative = digits[0] == '-';
    return (overflows(digits) ? std::numeric_limits<double>::infinity() : 0.0) * (negative ? -1.0 : 1.0);
  }

  // For a number text out of double range: true when its magnitude is large (not tiny).
  static bool overflows(std::string_view digits) {
    std::size_t e_pos = digits.find_first_of("eE");
    // Decimal position of the first non-zero digit (1 for "5", 0 for "0.5", -2 for "0.005") plus
    // the exponent: above zero the value is at least 1.
    long long lead = 0;
    bool in_fraction = false, found = false;
    for (char c : digits.substr(0, e_pos)) {
      if (c == '.') {
        in_fraction = true;
      } else if (is_digit(c)) {
        found = found || c != '0';
        if (!in_fraction && found) ++lead;
        if (in_fraction && !found) --lead;
      }
    }
    long long exponent = 0;
    if (e_pos != std::string_view::npos) {
      std::size_t k = e_pos + 1;
      bool negative = digits[k] == '-';
      if (digits[k] == '-' || digits[k] == '+') ++k;
      for (; k < digits.size(); ++k) exponent = std::min<long long>(exponent * 10 + (digits[k] - '0'), 1'000'000'000);
      if (negative) exponent = -exponent;
    }
    return lead + exponent > 0;
  }

  Json integer_value(std::string_view digits, std::size_t start) {
    std::int64_t signed_value = 0;
    auto result = std::from_chars(digits.data(), digits.data() + digits.size(), signed_value);
    if (result.ec == std::errc()) return Json(signed_value);
    std::uint64_t unsigned_value = 0;
    if (digits[0] != '-') {
      result = std::from_chars(digits.data(), digits.data() + digits.size(), unsigned_value);
      if (result.ec == std::errc()) return Json(unsigned_value);
    }
    defer("Integer out of 64-bit range", start);
    return Json(nullptr);
  }

  std::string string() {
    std::size_t begin = pos_++;
    std::string out;
    for (;;) {
      std::size_t run = pos_;
      while (pos_ < text_.size() && text_[pos_] != '"' && text_[pos_] != '\\' &&
             static_cast<unsigned char>(text_[pos_]) >= 0x20)
        ++pos_;
      out.append(text_.substr(run, pos_ - run));
      if (at_end()) fail("Unterminated string starting at", begin);
      char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (c != '\\') fail("Invalid control character at", pos_);
      escape(out, begin);
    }
  }

  void escape(std::string& out, std::size_t begin) {
    std::size_t backslash = pos_++;
    if (at_end()) fail("Unterminated string starting at", begin);
    char c = text_[pos_++];
    switch (c) {
      case '"':
        out += '"';
        return;
      case '\\':
        out += '\\';
        return;
      case '/':
        out += '/';
        return;
      case 'b':
        out += '\b';
        return;
      case 'f':
        out += '\f';
        return;
      case 'n':
        out += '\n';
        return;
      case 'r':
        out += '\r';
        return;
      case 't':
        out += '\t';
        return;
      case 'u':
        break;
      default:
        fail("Invalid \\escape", backslash);
    }
    char32_t cp = hex4(backslash);
    if (cp >= 0xD800 && cp <= 0xDBFF && peek() == '\\' && peek(1) == 'u') {
      std::size_t second = pos_;
      pos_ += 2;
      char32_t low = hex4(second);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      } else {
        pos_ = second;
      }
    }
    // A lone surrogate has no UTF-8 form; Python would keep it, we refuse the text.
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      defer("Lone surrogate escape cannot be held in UTF-8", backslash);
      return;
    }
    append_utf8(out, cp);
  }

  char32_t hex4(std::size_t backslash) {
    char32_t value = 0;
    for (int k = 0; k < 4; ++k) {
      int digit = hex_value(peek());
      if (digit < 0) fail("Invalid \\uXXXX escape", backslash + 1);
      value = (value << 4) | static_cast<char32_t>(digit);
      ++pos_;
    }
    return value;
  }

  void enter(int depth) {
    if (depth > kMaxDepth) fail("Nesting deeper than " + std::to_string(kMaxDepth) + " levels", pos_);
  }

  Json array(int depth) {
    enter(depth);
    ++pos_;
    Json result = Json::array();
    auto& items = result.get_ref<Json::array_t&>();
    skip_space();
    if (peek() == ']' && !at_end()) {
      ++pos_;
      return result;
    }
    for (;;) {
      skip_space();
      items.push_back(value(depth));
      skip_space();
      if (!at_end() && text_[pos_] == ']') {
        ++pos_;
        return result;
      }
      if (at_end() || text_[pos_] != ',') fail("Expecting ',' delimiter", pos_);
      ++pos_;
    }
  }

  Json object(int depth) {
    enter(depth);
    ++pos_;
    Json result = Json::object();
    auto& members = result.get_ref<Json::object_t&>();
    std::unordered_map<std::string, std::size_t> index;
    skip_space();
    if (!at_end() && text_[pos_] == '}') {
      ++pos_;
      return result;
    }
    for (;;) {
      if (at_end() || text_[pos_] != '"') fail("Expecting property name enclosed in double quotes", pos_);
      std::string key = string();
      skip_space();
      if (at_end() || text_[pos_] != ':') fail("Expecting ':' delimiter", pos_);
      ++pos_;
      skip_space();
      Json item = value(depth);
      put(members, index, std::move(key), std::move(item));
      skip_space();
      if (!at_end() && text_[pos_] == '}') {
        ++pos_;
        return result;
      }
      if (at_end() || text_[pos_] != ',') fail("Expecting ',' delimiter", pos_);
      ++pos_;
      skip_space();
    }
  }

  // A repeated key keeps its first position and takes the latest value, as a Python dict does.
  static void put(Json::object_t& members, std::unordered_map<std::string, std::size_t>& index, std::string key,
                  Json item) {
    auto& list = static_cast<Json::object_t::Container&>(members);  // plain vector access, no key search
    if (list.size() < kIndexedObjectSize) {
      for (auto& member : list) {
        if (member.first == key) {
          member.second = std::move(item);
          return;
        }
      }
    } else {
      if (index.empty()) {
        for (std::size_t i = 0; i < list.size(); ++i) index.emplace(list[i].first, i);
      }
      auto [found, inserted] = index.emplace(key, list.size());
      if (!inserted) {
        list[found->second].second = std::move(item);
        return;
      }
    }
    list.emplace_back(std::move(key), std::move(item));
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::optional<std::pair<std::string, std::size_t>> deferred_;
};

}  // namespace

std::string dumps(const Json& value, const DumpOptions& options) {
  Writer writer(options);
  writer.value(value);
  return writer.take();
}

Json loads(std::string_view text) { return Parser(text).document(); }

}  // namespace core
