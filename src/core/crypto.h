#pragma once
// Thin, checked wrappers over OpenSSL's libcrypto. Byte strings are std::string (binary-safe).
// Every failure throws core::CodedError with code "crypto" (or the code named below).
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace core::crypto {

// Cryptographically secure random bytes from the operating system (getrandom).
std::string random_bytes(std::size_t count);

// SHA-256 digest (32 bytes) and its lower-case hex text.
std::string sha256(std::string_view data);
std::string sha256_hex(std::string_view data);

// HKDF-SHA256 (RFC 5869) of `length` bytes.
std::string hkdf_sha256(std::string_view key_material, std::string_view salt, std::string_view info,
                        std::size_t length);

// AES-256-GCM with a 12-byte nonce and a 16-byte tag. seal returns ciphertext || tag.
std::string aes256gcm_seal(std::string_view key32, std::string_view nonce12, std::string_view plaintext,
                           std::string_view associated_data = {});
// Opens ciphertext || tag; throws CodedError("crypto_auth") when authentication fails.
std::string aes256gcm_open(std::string_view key32, std::string_view nonce12, std::string_view sealed,
                           std::string_view associated_data = {});

// X25519: a fresh key pair as raw 32-byte halves, and the shared secret of a raw private key
// with a raw peer public key (an all-zero result is refused).
struct X25519KeyPair {
  std::string private_key;
  std::string public_key;
};
X25519KeyPair x25519_generate();
std::string x25519_public_of(std::string_view private_key32);
std::string x25519_shared(std::string_view private_key32, std::string_view peer_public32);

// Ed25519 with raw keys. verify returns false for any bad input (wrong lengths included).
bool ed25519_verify(std::string_view public_key32, std::string_view signature64, std::string_view message);
struct Ed25519KeyPair {
  std::string private_key;  // raw 32-byte seed
  std::string public_key;
};
Ed25519KeyPair ed25519_generate();
std::string ed25519_sign(std::string_view private_key32, std::string_view message);

// Constant-time equality (lengths compared first; the length is not secret).
bool constant_time_equal(std::string_view a, std::string_view b);

// Unpadded base64url text of bytes, and standard base64 with padding.
std::string b64url_encode(std::string_view bytes);
std::string b64_encode(std::string_view bytes);
// Decodes base64url text with or without its "=" padding ("+" and "/" are accepted too; other
// ASCII characters are skipped). Throws CodedError("invalid_base64") on wrong padding or on
// non-ASCII text.
std::string unb64(std::string_view value);

// Bytes as lower-case hex digits, two per byte.
std::string to_hex(std::string_view bytes);

// SHA-256 over data fed in pieces, for files too large to hold in memory.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(std::string_view data);
  // The digest of everything fed so far (32 bytes, or 64 lower-case hex digits); ends the hash:
  // feed a new Sha256 for another digest.
  std::string digest();
  std::string hex_digest();

 private:
  evp_md_ctx_st* context_;
};

}  // namespace core::crypto
