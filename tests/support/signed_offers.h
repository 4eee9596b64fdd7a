#pragma once
// Update offers signed with a key made for the test, and the configuration that trusts it.
#include <string>

#include "core/crypto.h"
#include "core/json.h"
#include "core/pyjson.h"

namespace test_support {

// Bytes that begin like a Linux program, `size` long, varied by `seed`.
inline std::string program_bytes(std::size_t size, char seed = 'a') {
  std::string bytes = std::string(
                          "\x7f"
                          "ELF",
                          4)
                          .substr(0, size);
  while (bytes.size() < size) bytes += static_cast<char>(seed + bytes.size() % 23);
  return bytes;
}

struct OfferSigner {
  core::crypto::Ed25519KeyPair pair = core::crypto::ed25519_generate();
  std::string key_id = "test";

  core::Json config(const std::string& api_url = "https://updates.invalid") const {
    core::Json keys = core::Json::object();
    keys[key_id] = core::crypto::b64url_encode(pair.public_key);
    core::Json config = core::Json::object();
    config["api_url"] = api_url;
    config["update_keys"] = keys;
    return config;
  }

  core::Json envelope(const core::Json& payload) const {
    const std::string text = core::crypto::b64url_encode(core::dumps(payload));
    core::Json envelope = core::Json::object();
    envelope["key_id"] = key_id;
    envelope["payload"] = text;
    envelope["signature"] = core::crypto::b64url_encode(core::crypto::ed25519_sign(pair.private_key, text));
    return envelope;
  }

  // A payload that follows every rule, offering `file` at `url`.
  static core::Json payload(const std::string& url, const std::string& file, long long build = 1805) {
    core::Json payload = core::Json::object();
    payload["url"] = url;
    payload["purpose"] = "quorva-update-v1";
    payload["build"] = build;
    payload["size"] = static_cast<long long>(file.size());
    payload["sha256"] = core::crypto::sha256_hex(file);
    payload["updater_protocol"] = 1;
    return payload;
  }
};

}  // namespace test_support
