#include "telegram/token_redaction.h"

#include <variant>

namespace telegram {
namespace {

constexpr std::size_t kMinDigits = 5;
constexpr std::size_t kMinTail = 25;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_tail_char(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
}

}  // namespace

std::string redact_bot_token_text(std::string_view text) {
  std::string out;
  std::size_t copied = 0;  // text before this offset is in `out` already
  for (std::size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':', colon + 1)) {
    std::size_t begin = colon;
    while (begin > copied && is_digit(text[begin - 1])) --begin;
    std::size_t end = colon + 1;
    while (end < text.size() && is_tail_char(text[end])) ++end;
    if (colon - begin < kMinDigits || end - colon - 1 < kMinTail) continue;
    out.append(text.substr(copied, begin - copied));
    out.append(kRedactedToken);
    copied = end;
    colon = end - 1;
  }
  if (copied == 0) return std::string(text);
  out.append(text.substr(copied));
  return out;
}

bool redact_bot_tokens(core::LogRecord& record) {
  record.format = redact_bot_token_text(record.format);
  for (core::LogArg& arg : record.args) {
    if (auto* text = std::get_if<std::string>(&arg)) *text = redact_bot_token_text(*text);
  }
  record.trace = redact_bot_token_text(record.trace);
  return true;
}

}  // namespace telegram
