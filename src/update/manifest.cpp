// The manifest request: the signed offer at "<service>/updates/latest".
#include <stdexcept>

#include "core/pyjson.h"
#include "core/text.h"
#include "update/request_failures.h"
#include "update/transport.h"
#include "update/update_error.h"

namespace update {
namespace {

constexpr int kManifestTries = 3;
constexpr std::size_t kManifestMaxBytes = 32768;

// Code units of UTF-16 or UTF-32 text, in the given byte order, as UTF-8.
std::string wide_to_utf8(std::string_view bytes, int unit, bool big_endian) {
  if (bytes.size() % unit != 0) throw std::invalid_argument("manifest: truncated text");
  auto unit_at = [&](std::size_t i) {
    std::uint32_t value = 0;
    for (int b = 0; b < unit; ++b) {
      const auto byte = static_cast<unsigned char>(bytes[i + (big_endian ? b : unit - 1 - b)]);
      value = (value << 8) | byte;
    }
    return value;
  };
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += unit) {
    std::uint32_t code_point = unit_at(i);
    if (unit == 2 && code_point >= 0xD800 && code_point <= 0xDBFF && i + 2 < bytes.size()) {
      const std::uint32_t low = unit_at(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF))
      throw std::invalid_argument("manifest: text is not Unicode");
    core::append_utf8(out, static_cast<char32_t>(code_point));
  }
  return out;
}

// JSON bytes as UTF-8 text: UTF-16 and UTF-32 are recognised by their byte-order mark or by the
// zero bytes of the first characters, as JSON readers do.
std::string json_text_of(std::string_view b) {
  auto starts = [&](std::string_view prefix) { return b.substr(0, prefix.size()) == prefix; };
  using namespace std::string_view_literals;
  if (starts("\x00\x00\xfe\xff"sv)) return wide_to_utf8(b.substr(4), 4, true);
  if (starts("\xff\xfe\x00\x00"sv)) return wide_to_utf8(b.substr(4), 4, false);
  if (starts("\xfe\xff"sv)) return wide_to_utf8(b.substr(2), 2, true);
  if (starts("\xff\xfe"sv)) return wide_to_utf8(b.substr(2), 2, false);
  if (starts("\xef\xbb\xbf"sv)) return std::string(b.substr(3));
  if (b.size() >= 4) {
    if (b[0] == 0) return b[1] != 0 ? wide_to_utf8(b, 2, true) : wide_to_utf8(b, 4, true);
    if (b[1] == 0) return (b[2] != 0 || b[3] != 0) ? wide_to_utf8(b, 2, false) : wide_to_utf8(b, 4, false);
  } else if (b.size() == 2) {
    if (b[0] == 0) return wide_to_utf8(b, 2, true);
    if (b[1] == 0) return wide_to_utf8(b, 2, false);
  }
  return std::string(b);
}

}  // namespace

std::optional<core::Json> Transport::manifest(const std::string& url) {
  for (int attempt = 0;; ++attempt) {
    std::string body;
    try {
      auto response = open(request(url), kManifestTimeout);
      if (response->status() == 204) {
        response->close();
        return std::nullopt;
      }
      if (response->status() != 200) throw UpdateError("invalid_update_response");
      while (body.size() <= kManifestMaxBytes) {
        const std::string piece = read_some(*response, kManifestMaxBytes + 1 - body.size());
        if (piece.empty()) break;
        body += piece;
      }
      response->close();
      if (body.size() > kManifestMaxBytes) throw UpdateError("invalid_update");
    } catch (const UpdateError&) {
      throw;
    } catch (...) {
      const std::exception_ptr error = std::current_exception();
      if (!is_request_failure(error)) throw;
      record_error("check", error);
      if (!is_retried_status_failure(error) || attempt == kManifestTries - 1) throw;
      pause(attempt);
      continue;
    }
    return core::loads(json_text_of(body));
  }
}

}  // namespace update
