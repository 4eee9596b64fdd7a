#include "app/signed_envelope.h"

#include <exception>
#include <system_error>

#include "core/crypto.h"
#include "core/json.h"
#include "core/pyjson.h"
#include "core/text.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace app {
namespace {

constexpr std::size_t kMaxPayloadChars = 12000;
constexpr std::size_t kPublicKeyBytes = 32;
constexpr std::size_t kSignatureBytes = 64;

core::Json built_in_config() { return core::Json{{"api_url", ""}, {"update_keys", core::Json::object()}}; }

[[noreturn]] void fail(const std::string& code, const std::string& message) { throw core::CodedError(code, message); }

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

  const std::string key = core::crypto::unb64(key_text->get_ref<const std::string&>());
  if (key.size() != kPublicKeyBytes) fail("envelope_key", "key is not 32 bytes");
  const std::string signature = core::crypto::unb64(member_text(envelope, "signature"));
  if (signature.size() != kSignatureBytes) fail("envelope_signature", "signature is not 64 bytes");
  const std::string& payload = member_text(envelope, "payload");
  for (unsigned char c : payload) {
    if (c >= 0x80) fail("envelope_payload", "payload is not ASCII");
  }
  if (!core::crypto::ed25519_verify(key, signature, payload)) {
    fail("envelope_signature", "signature does not match");
  }
  return core::loads(core::crypto::unb64(payload));
}

}  // namespace

core::Json public_config() {
  try {
    core::Json config = core::loads(platform::read_file(platform::program_root() / "assets" / "security.json"));
    if (config.is_object()) return config;
  } catch (const std::system_error&) {
  } catch (const core::CodedError&) {}
  return built_in_config();
}

core::Json verify_envelope(const core::Json& envelope, const core::Json& keys) {
  try {
    return verify_or_throw(envelope, keys);
  } catch (...) {
    std::throw_with_nested(EnvelopeError("invalid_signature"));
  }
}

}  // namespace app
