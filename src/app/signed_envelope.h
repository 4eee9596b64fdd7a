#pragma once
// The public deployment configuration (assets/security.json) and Ed25519-signed envelopes.
#include <string>

#include "core/errors.h"
#include "core/json_fwd.h"

namespace app {

// The parsed object of <program folder>/assets/security.json, read afresh at every call. A file
// that is missing, unreadable, not UTF-8 JSON or not a JSON object gives the built-in map
// {"api_url": "", "update_keys": {}} (a fresh copy, without "diagnostics_key").
core::Json public_config();

// Failure of an envelope check; the message is the code itself.
class EnvelopeError : public core::CodedError {
 public:
  explicit EnvelopeError(const std::string& code) : core::CodedError(code, code) {}
};

// Checks `envelope` {"key_id", "payload", "signature"} against `keys` (key id -> base64url raw
// Ed25519 public key): the signature covers the payload's base64url characters; the payload (at most
// 12000 characters) decodes to JSON text, whose value is returned. Every failure throws
// EnvelopeError("invalid_signature") with the underlying failure nested in it.
core::Json verify_envelope(const core::Json& envelope, const core::Json& keys);

}  // namespace app
