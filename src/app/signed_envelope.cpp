#include "app/signed_envelope.h"

#include <array>
#include <exception>
#include <system_error>

#include "core/crypto.h"
#include "platform/files.h"
#include "core/json.h"
#include "core/pyjson.h"
#include "core/text.h"
#include "platform/paths.h"

namespace app {
namespace {

constexpr std::size_t kMaxPayloadChars = 12000;
constexpr std::size_t kPublicKeyBytes = 32;
constexpr std::size_t kSignatureBytes = 64;

core::Json built_in_config() {
  return core::Json{{"api_url", ""}, {"update_keys", core::Json::object()}};
}

// Value of a base64 character (both alphabets), or -1 for any other character.
constexpr std::array<int, 128> make_decode_table() {
  std::array<int, 128> table{};
  for (int& v : table) v = -1;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int i = 0; i < 62; ++i) table[static_cast<unsigned char>(alphabet[i])] = i;
  table['+'] = table['-'] = 62;
  table['/'] = table['_'] = 63;
  return table;
}
constexpr std::array<int, 128> kDecode = make_decode_table();

[[noreturn]] void fail(const std::string& code, const std::string& message) {
  throw core::CodedError(code, message);
}

const std::string& member_text(const core::Json& envelope, const char* name) {
  const core::Json* value = core::json_find(envelope, name);
  if (value == nullptr) fail("envelope_member", std::string("missing ") + name);
  if (!value->is_string()) fail("envelope_member", std::string(name) + " is not text");
  return value->get_ref<const std::string&>();
}

core::Json verify_or_throw(const core::Json& envelope, const core::Json& keys) {
  if (!envelope.is_object()) fail("envelope_type", "envelope is not an object");
  const core::Json* payload_member = core::json_find(envelope, "payload");
  if (payload_member != nullptr && payload_member->is_string() &&
      core::cp_length(payload_member->get_ref<const std::string&>()) > kMaxPayloadChars) {
    fail("envelope_size", "payload longer than 12000 characters");
  }
  const std::string& key_id = member_text(envelope, "key_id");
  const core::Json* key_text = core::json_find(keys, key_id);
  if (key_text == nullptr) fail("envelope_key", "unknown key id");
  if (!key_text->is_string()) fail("envelope_key", "key is not text");

  const std::string key = unb64(key_text->get_ref<const std::string&>());
  if (key.size() != kPublicKeyBytes) fail("envelope_key", "key is not 32 bytes");
  const std::string signature = unb64(member_text(envelope, "signature"));
  if (signature.size() != kSignatureBytes) fail("envelope_signature", "signature is not 64 bytes");
  const std::string& payload = member_text(envelope, "payload");
  for (unsigned char c : payload) {
    if (c >= 0x80) fail("envelope_payload", "payload is not ASCII");
  }
  if (!core::crypto::ed25519_verify(key, signature, payload)) {
    fail("envelope_signature", "signature does not match");
  }
  return core::loads(unb64(payload));
}

}  // namespace

core::Json public_config() {
  try {
    core::Json config = core::loads(platform::read_file(platform::program_root() / "assets" / "security.json"));
    if (config.is_object()) return config;
  } catch (const std::system_error&) {
  } catch (const core::CodedError&) {
  }
  return built_in_config();
}

// Lenient decoding as Python's base64.urlsafe_b64decode does it without validation: the text is
// padded to a multiple of four first (counting every character), characters outside the alphabets
// are skipped, and decoding stops at the first complete pad sequence.
std::string unb64(std::string_view value) {
  for (unsigned char c : value) {
    if (c >= 0x80) fail("invalid_base64", "string argument should contain only ASCII characters");
  }
  std::string text(value);
  text.append((4 - text.size() % 4) % 4, '=');

  std::string out;
  out.reserve(text.size() / 4 * 3);
  int quad_pos = 0;
  int pads = 0;
  unsigned left = 0;
  for (unsigned char c : text) {
    if (c == '=') {
      if (quad_pos >= 2 && quad_pos + ++pads >= 4) return out;
      continue;
    }
    const int v = kDecode[c];
    if (v < 0) continue;
    pads = 0;
    switch (quad_pos) {
      case 0:
        left = static_cast<unsigned>(v);
        quad_pos = 1;
        break;
      case 1:
        out.push_back(static_cast<char>((left << 2) | (static_cast<unsigned>(v) >> 4)));
        left = static_cast<unsigned>(v) & 0x0f;
        quad_pos = 2;
        break;
      case 2:
        out.push_back(static_cast<char>((left << 4) | (static_cast<unsigned>(v) >> 2)));
        left = static_cast<unsigned>(v) & 0x03;
        quad_pos = 3;
        break;
      default:
        out.push_back(static_cast<char>((left << 6) | static_cast<unsigned>(v)));
        left = 0;
        quad_pos = 0;
        break;
    }
  }
  if (quad_pos == 1) fail("invalid_base64", "number of data characters cannot be 1 more than a multiple of 4");
  if (quad_pos != 0) fail("invalid_base64", "Incorrect padding");
  return out;
}

core::Json verify_envelope(const core::Json& envelope, const core::Json& keys) {
  try {
    return verify_or_throw(envelope, keys);
  } catch (...) {
    std::throw_with_nested(EnvelopeError("invalid_signature"));
  }
}

}  // namespace app
