#include "sealed_reader.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace testsupport {
namespace {

constexpr std::string_view kMagic = "QUORVAD1";

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("sealed reader: ") + what);
}

struct PKeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct PKeyCtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct KdfFree {
  void operator()(EVP_KDF* k) const { EVP_KDF_free(k); }
};
struct KdfCtxFree {
  void operator()(EVP_KDF_CTX* c) const { EVP_KDF_CTX_free(c); }
};

std::string x25519(std::string_view private_key, std::string_view peer_public) {
  std::unique_ptr<EVP_PKEY, PKeyFree> mine(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, bytes(private_key), private_key.size()));
  std::unique_ptr<EVP_PKEY, PKeyFree> peer(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, bytes(peer_public), peer_public.size()));
  check(mine && peer, "bad X25519 key");
  std::unique_ptr<EVP_PKEY_CTX, PKeyCtxFree> ctx(EVP_PKEY_CTX_new(mine.get(), nullptr));
  check(ctx && EVP_PKEY_derive_init(ctx.get()) == 1 && EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) == 1,
        "derive init");
  std::size_t length = 32;
  std::string secret(32, '\0');
  check(EVP_PKEY_derive(ctx.get(), reinterpret_cast<unsigned char*>(secret.data()), &length) == 1 && length == 32,
        "derive");
  return secret;
}

std::string hkdf(std::string_view ikm, std::string_view salt, std::string_view info) {
  std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
  check(kdf != nullptr, "HKDF fetch");
  std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> ctx(EVP_KDF_CTX_new(kdf.get()));
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char*>("SHA256"), 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char*>(ikm.data()), ikm.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(salt.data()), salt.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info.data()), info.size()),
      OSSL_PARAM_construct_end()};
  std::string key(32, '\0');
  check(ctx && EVP_KDF_derive(ctx.get(), reinterpret_cast<unsigned char*>(key.data()), key.size(), params) == 1,
        "HKDF derive");
  return key;
}

std::string gcm_open(std::string_view key, std::string_view nonce, std::string_view sealed) {
  check(sealed.size() >= 16, "record shorter than its tag");
  std::string_view ciphertext = sealed.substr(0, sealed.size() - 16);
  std::string tag(sealed.substr(sealed.size() - 16));
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  check(ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1, "gcm init");
  check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) == 1, "iv");
  check(EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) == 1, "gcm key");
  std::string plain(ciphertext.size(), '\0');
  int length = 0;
  if (!ciphertext.empty())
    check(EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length, bytes(ciphertext),
                            static_cast<int>(ciphertext.size())) == 1,
          "gcm update");
  check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, 16, tag.data()) == 1, "tag");
  int final_length = 0;
  check(EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + length, &final_length) == 1,
        "record failed authentication");
  return plain;
}

std::string b64url(std::string_view data, bool padded) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(data[i]) << 16) | (static_cast<unsigned char>(data[i + 1]) << 8) |
                 static_cast<unsigned char>(data[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
  }
  std::size_t rest = data.size() - i;
  if (rest) {
    unsigned v = static_cast<unsigned char>(data[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(data[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    if (rest == 2) out += kAlphabet[(v >> 6) & 63];
    if (padded) out += rest == 1 ? "==" : "=";
  }
  return out;
}

}  // namespace

std::string SealedContent::content() const {
  std::string all;
  for (const std::string& r : records) all += r;
  return all;
}

SealedReader::SealedReader() {
  std::string key(32, '\0');
  check(RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), 32) == 1, "random key");
  *this = SealedReader(std::move(key));
}

SealedReader::SealedReader(std::string private_key32) : private_key_(std::move(private_key32)) {
  std::unique_ptr<EVP_PKEY, PKeyFree> key(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, bytes(private_key_), private_key_.size()));
  check(key != nullptr, "bad private key");
  std::size_t length = 32;
  public_key_.assign(32, '\0');
  check(EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(public_key_.data()), &length) == 1,
        "public key");
}

SealedReader::~SealedReader() {
  if (!private_key_.empty()) OPENSSL_cleanse(private_key_.data(), private_key_.size());
}

std::string SealedReader::public_key_b64url(bool padded) const { return b64url(public_key_, padded); }

SealedContent SealedReader::open_bytes(std::string_view file) const {
  check(file.size() >= 56, "file shorter than its header");
  check(file.substr(0, 8) == kMagic, "bad magic");
  SealedContent out;
  out.ephemeral_key = std::string(file.substr(8, 32));
  out.salt = std::string(file.substr(40, 16));
  std::string key = hkdf(x25519(private_key_, out.ephemeral_key), out.salt, kMagic);
  std::size_t at = 56;
  while (at < file.size()) {
    check(file.size() - at >= 16, "cut record header");
    std::size_t length = 0;
    for (int i = 0; i < 4; ++i) length = (length << 8) | static_cast<unsigned char>(file[at + i]);
    std::string_view nonce = file.substr(at + 4, 12);
    check(file.size() - at - 16 >= length, "cut record body");
    out.records.push_back(gcm_open(key, nonce, file.substr(at + 16, length)));
    out.nonces.emplace_back(nonce);
    at += 16 + length;
  }
  return out;
}

SealedContent SealedReader::open(const std::filesystem::path& path) const { return open_bytes(read_all(path)); }

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testsupport
