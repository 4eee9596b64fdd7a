// Unicode folding (ICU) and the comparison fold of recognised text.
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <stdexcept>

#include "core/text.h"

namespace core {
namespace {

icu::UnicodeString from_utf8(std::string_view utf8) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string to_utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Python's str.replace: every non-overlapping occurrence, left to right, in one pass. On valid
// UTF-8 a byte match is a code-point match.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t hit; (hit = text.find(from, start)) != std::string::npos; start = hit + from.size()) {
    out.append(text, start, hit - start);
    out.append(to);
  }
  out.append(text, start, std::string::npos);
  text = std::move(out);
}

bool kept_by_fold(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'\u0430' && c <= U'\u044F') || (c >= U'0' && c <= U'9');
}

}  // namespace

std::string nfkc(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* form = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status)) throw std::runtime_error("ICU NFKC is not available");
  icu::UnicodeString result = form->normalize(from_utf8(utf8), status);
  if (U_FAILURE(status)) throw std::runtime_error("ICU NFKC normalisation failed");
  return to_utf8(result);
}

std::string casefold(std::string_view utf8) {
  icu::UnicodeString text = from_utf8(utf8);
  text.foldCase(U_FOLD_CASE_DEFAULT);
  return to_utf8(text);
}

std::vector<std::string> split_lines(std::string_view utf8) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(utf8[at]); };
  while (i < utf8.size()) {
    const unsigned char c = byte(i);
    std::size_t end_length = 0;
    if (c == '\r') {
      end_length = (i + 1 < utf8.size() && utf8[i + 1] == '\n') ? 2 : 1;
    } else if (c == '\n' || c == '\v' || c == '\f' || (c >= 0x1C && c <= 0x1E)) {
      end_length = 1;
    } else if (c == 0xC2 && i + 1 < utf8.size() && byte(i + 1) == 0x85) {
      end_length = 2;  // U+0085
    } else if (c == 0xE2 && i + 2 < utf8.size() && byte(i + 1) == 0x80 &&
               (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9)) {
      end_length = 3;  // U+2028, U+2029
    }
    if (end_length == 0) {
      ++i;
      continue;
    }
    lines.emplace_back(utf8.substr(start, i - start));
    i += end_length;
    start = i;
  }
  if (start < utf8.size()) lines.emplace_back(utf8.substr(start));
  return lines;
}

std::string normalize(std::string_view utf8) {
  // "№" first: NFKC would turn it into "No".
  std::string text(utf8);
  replace_all(text, "\u2116", "n");
  text = casefold(nfkc(text));
  replace_all(text, "\u0451", "\u0435");  // ё -> е
  replace_all(text, "\u0456", "\u0438");  // і -> и
  replace_all(text, "\u0457", "\u0438");  // ї -> и
  replace_all(text, "\u0454", "\u0435");  // є -> е
  // How recognition returns "№", and a Latin "pi" read inside a Cyrillic "рив".
  replace_all(text, "nq", "n");
  replace_all(text, "n2", "n");
  replace_all(text, "pi\u0432", "\u0440\u0438\u0432");
  std::string out;
  out.reserve(text.size());
  const icu::UnicodeString folded = from_utf8(text);
  for (int32_t i = 0; i < folded.length(); i = folded.moveIndex32(i, 1)) {
    const char32_t c = static_cast<char32_t>(folded.char32At(i));
    if (kept_by_fold(c)) append_utf8(out, c);
  }
  return out;
}

}  // namespace core
