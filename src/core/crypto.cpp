#include "core/crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "core/errors.h"

namespace core::crypto {
namespace {

constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kSignatureSize = 64;

template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* handle) const noexcept {
    Free(handle);
  }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, Deleter<EVP_CIPHER_CTX_free>>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX_free>>;
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using PKeyCtx = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX_free>>;
using Kdf = std::unique_ptr<EVP_KDF, Deleter<EVP_KDF_free>>;
using KdfCtx = std::unique_ptr<EVP_KDF_CTX, Deleter<EVP_KDF_CTX_free>>;

// Throws CodedError(code) with the step that failed and OpenSSL's first queued reason, and
// leaves the thread's error queue empty for the next caller.
[[noreturn]] void fail(const std::string& step, const std::string& code = "crypto") {
  std::string message = "crypto: " + step + " failed";
  if (unsigned long error = ERR_get_error(); error != 0) {
    std::array<char, 256> reason{};
    ERR_error_string_n(error, reason.data(), reason.size());
    message += std::string(" (") + reason.data() + ")";
  }
  ERR_clear_error();
  throw CodedError(code, message);
}

void check(int result, const char* step) {
  if (result != 1) fail(step);
}

void require_size(std::string_view value, std::size_t size, const char* what) {
  if (value.size() != size) {
    throw CodedError("crypto", std::string("crypto: ") + what + " must be " + std::to_string(size) + " bytes, got " +
                                   std::to_string(value.size()));
  }
}

int checked_int(std::size_t size) {
  if (size > static_cast<std::size_t>(INT_MAX)) throw CodedError("crypto", "crypto: input too large");
  return static_cast<int>(size);
}

const unsigned char* bytes(std::string_view data) { return reinterpret_cast<const unsigned char*>(data.data()); }

unsigned char* bytes(std::string& data) { return reinterpret_cast<unsigned char*>(data.data()); }

PKey raw_private_key(int type, std::string_view private_key32) {
  require_size(private_key32, kKeySize, "private key");
  PKey key(EVP_PKEY_new_raw_private_key(type, nullptr, bytes(private_key32), private_key32.size()));
  if (!key) fail("loading a raw private key");
  return key;
}

std::string raw_public_of(const EVP_PKEY* key) {
  std::string out(kKeySize, '\0');
  std::size_t length = out.size();
  check(EVP_PKEY_get_raw_public_key(key, bytes(out), &length), "reading a raw public key");
  out.resize(length);
  return out;
}

enum class Direction { kOpen = 0, kSeal = 1 };

// An AES-256-GCM context keyed, with its nonce set and the associated data already fed in.
CipherCtx start_gcm(Direction direction, std::string_view key32, std::string_view nonce12,
                    std::string_view associated_data) {
  require_size(key32, kKeySize, "AES-256-GCM key");
  require_size(nonce12, kNonceSize, "AES-256-GCM nonce");
  const int aad_length = checked_int(associated_data.size());
  const int enc = static_cast<int>(direction);
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) fail("creating a cipher context");
  check(EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, enc), "AES-GCM init");
  check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr), "AES-GCM nonce length");
  check(EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, bytes(key32), bytes(nonce12), enc), "AES-GCM key");
  if (aad_length > 0) {
    int ignored = 0;
    check(EVP_CipherUpdate(ctx.get(), nullptr, &ignored, bytes(associated_data), aad_length), "AES-GCM AAD");
  }
  return ctx;
}

}  // namespace

std::string random_bytes(std::size_t count) {
  // OpenSSL's generator, seeded from the system's random source.
  std::string out(count, '\0');
  for (std::size_t filled = 0; filled < count;) {
    const int chunk = static_cast<int>(std::min<std::size_t>(count - filled, INT_MAX));
    check(RAND_bytes(bytes(out) + filled, chunk), "random bytes");
    filled += static_cast<std::size_t>(chunk);
  }
  return out;
}

std::string sha256(std::string_view data) {
  std::string out(EVP_MAX_MD_SIZE, '\0');
  unsigned int length = 0;
  check(EVP_Digest(data.data(), data.size(), bytes(out), &length, EVP_sha256(), nullptr), "SHA-256");
  out.resize(length);
  return out;
}

std::string sha256_hex(std::string_view data) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::string digest = sha256(data);
  std::string out;
  out.reserve(digest.size() * 2);
  for (unsigned char byte : digest) {
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

std::string hkdf_sha256(std::string_view key_material, std::string_view salt, std::string_view info,
                        std::size_t length) {
  if (length == 0 || length > 255 * 32) throw CodedError("crypto", "crypto: HKDF length out of range");
  Kdf kdf(EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr));
  if (!kdf) fail("fetching HKDF");
  KdfCtx ctx(EVP_KDF_CTX_new(kdf.get()));
  if (!ctx) fail("creating an HKDF context");

  // OpenSSL's parameter API takes non-const pointers; it only reads them here.
  char digest[] = "SHA256";
  // A zero-length key is still a key: give OpenSSL a valid one-byte buffer with length 0.
  static const char kEmpty = 0;
  std::vector<OSSL_PARAM> params;
  params.push_back(OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0));
  params.push_back(OSSL_PARAM_construct_octet_string(
      OSSL_KDF_PARAM_KEY, const_cast<char*>(key_material.empty() ? &kEmpty : key_material.data()),
      key_material.size()));
  // An absent salt means HashLen zero bytes (RFC 5869 2.2), which is what OpenSSL does without one.
  if (!salt.empty()) {
    params.push_back(
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(salt.data()), salt.size()));
  }
  if (!info.empty()) {
    params.push_back(
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info.data()), info.size()));
  }
  params.push_back(OSSL_PARAM_construct_end());

  std::string out(length, '\0');
  if (EVP_KDF_derive(ctx.get(), bytes(out), out.size(), params.data()) != 1) fail("HKDF-SHA256");
  return out;
}

std::string aes256gcm_seal(std::string_view key32, std::string_view nonce12, std::string_view plaintext,
                           std::string_view associated_data) {
  CipherCtx ctx = start_gcm(Direction::kSeal, key32, nonce12, associated_data);
  const int plain_length = checked_int(plaintext.size());
  int written = 0;
  std::string out(plaintext.size() + kTagSize, '\0');
  int total = 0;
  if (plain_length > 0) {
    check(EVP_EncryptUpdate(ctx.get(), bytes(out), &written, bytes(plaintext), plain_length), "AES-GCM encrypt");
    total = written;
  }
  check(EVP_EncryptFinal_ex(ctx.get(), bytes(out) + total, &written), "AES-GCM final");
  total += written;
  check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, bytes(out) + total), "AES-GCM tag");
  out.resize(static_cast<std::size_t>(total) + kTagSize);
  return out;
}

std::string aes256gcm_open(std::string_view key32, std::string_view nonce12, std::string_view sealed,
                           std::string_view associated_data) {
  CipherCtx ctx = start_gcm(Direction::kOpen, key32, nonce12, associated_data);
  if (sealed.size() < kTagSize) throw CodedError("crypto_auth", "crypto: sealed data shorter than its tag");
  const std::string_view ciphertext = sealed.substr(0, sealed.size() - kTagSize);
  std::array<unsigned char, kTagSize> tag{};
  std::memcpy(tag.data(), sealed.data() + ciphertext.size(), kTagSize);
  const int cipher_length = checked_int(ciphertext.size());
  int written = 0;
  std::string out(ciphertext.size() + kTagSize, '\0');
  int total = 0;
  if (cipher_length > 0) {
    check(EVP_DecryptUpdate(ctx.get(), bytes(out), &written, bytes(ciphertext), cipher_length), "AES-GCM decrypt");
    total = written;
  }
  check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()), "AES-GCM set tag");
  if (EVP_DecryptFinal_ex(ctx.get(), bytes(out) + total, &written) != 1) {
    // Nothing decrypted may leave this function when the tag does not match.
    OPENSSL_cleanse(out.data(), out.size());
    ERR_clear_error();
    throw CodedError("crypto_auth", "crypto: authentication failed");
  }
  out.resize(static_cast<std::size_t>(total + written));
  return out;
}

X25519KeyPair x25519_generate() {
  X25519KeyPair pair;
  pair.private_key = random_bytes(kKeySize);
  pair.public_key = x25519_public_of(pair.private_key);
  return pair;
}

std::string x25519_public_of(std::string_view private_key32) {
  return raw_public_of(raw_private_key(EVP_PKEY_X25519, private_key32).get());
}

std::string x25519_shared(std::string_view private_key32, std::string_view peer_public32) {
  PKey own = raw_private_key(EVP_PKEY_X25519, private_key32);
  require_size(peer_public32, kKeySize, "X25519 public key");
  PKey peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, bytes(peer_public32), peer_public32.size()));
  if (!peer) fail("loading the X25519 peer key");

  PKeyCtx ctx(EVP_PKEY_CTX_new(own.get(), nullptr));
  if (!ctx) fail("creating an X25519 context");
  check(EVP_PKEY_derive_init(ctx.get()), "X25519 init");
  check(EVP_PKEY_derive_set_peer(ctx.get(), peer.get()), "X25519 peer");
  std::string secret(kKeySize, '\0');
  std::size_t length = secret.size();
  check(EVP_PKEY_derive(ctx.get(), bytes(secret), &length), "X25519");
  secret.resize(length);
  // A low-order peer point gives an all-zero secret: contributes nothing, so refuse it.
  static const std::string kZero(kKeySize, '\0');
  if (secret.size() != kKeySize || CRYPTO_memcmp(secret.data(), kZero.data(), kKeySize) == 0) {
    throw CodedError("crypto", "crypto: X25519 produced an all-zero shared secret");
  }
  return secret;
}

bool ed25519_verify(std::string_view public_key32, std::string_view signature64, std::string_view message) {
  if (public_key32.size() != kKeySize || signature64.size() != kSignatureSize) return false;
  PKey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(public_key32), public_key32.size()));
  MdCtx ctx(EVP_MD_CTX_new());
  const bool valid =
      key && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
      EVP_DigestVerify(ctx.get(), bytes(signature64), signature64.size(), bytes(message), message.size()) == 1;
  ERR_clear_error();
  return valid;
}

Ed25519KeyPair ed25519_generate() {
  Ed25519KeyPair pair;
  pair.private_key = random_bytes(kKeySize);
  pair.public_key = raw_public_of(raw_private_key(EVP_PKEY_ED25519, pair.private_key).get());
  return pair;
}

std::string ed25519_sign(std::string_view private_key32, std::string_view message) {
  PKey key = raw_private_key(EVP_PKEY_ED25519, private_key32);
  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx) fail("creating a digest context");
  check(EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()), "Ed25519 init");
  std::string signature(kSignatureSize, '\0');
  std::size_t length = signature.size();
  check(EVP_DigestSign(ctx.get(), bytes(signature), &length, bytes(message), message.size()), "Ed25519 sign");
  signature.resize(length);
  return signature;
}

bool constant_time_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  if (context_ == nullptr) fail("SHA-256 context");
  if (EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) {
    EVP_MD_CTX_free(context_);
    fail("SHA-256 init");
  }
}

Sha256::~Sha256() { EVP_MD_CTX_free(context_); }

void Sha256::update(std::string_view data) {
  check(EVP_DigestUpdate(context_, data.data(), data.size()), "SHA-256 update");
}

std::string Sha256::digest() {
  std::string out(EVP_MAX_MD_SIZE, '\0');
  unsigned int length = 0;
  check(EVP_DigestFinal_ex(context_, bytes(out), &length), "SHA-256 final");
  out.resize(length);
  return out;
}

std::string Sha256::hex_digest() { return to_hex(digest()); }

std::string to_hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) {
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

}  // namespace core::crypto
