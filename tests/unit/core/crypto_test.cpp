#include "core/crypto.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "support/error_code.h"

namespace crypto = core::crypto;

namespace {

using test_support::error_code_of;

std::string unhex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return out;
}

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : bytes) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

std::string bytes_of(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<char>(i));
  return out;
}

}  // namespace

TEST(Crypto, Sha256OfAbc) {
  EXPECT_EQ(crypto::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex(crypto::sha256("abc")), crypto::sha256_hex("abc"));
  EXPECT_EQ(crypto::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Crypto, HkdfRfc5869) {
  const std::string ikm(22, '\x0b');
  // Test case 1: salt and info given.
  EXPECT_EQ(hex(crypto::hkdf_sha256(ikm, unhex("000102030405060708090a0b0c"), unhex("f0f1f2f3f4f5f6f7f8f9"), 42)),
            "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
  // Test case 3: empty salt and info.
  EXPECT_EQ(hex(crypto::hkdf_sha256(ikm, "", "", 42)),
            "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8");
  EXPECT_EQ(error_code_of([&] { crypto::hkdf_sha256(ikm, "", "", 0); }), "crypto");
  EXPECT_EQ(error_code_of([&] { crypto::hkdf_sha256(ikm, "", "", 255 * 32 + 1); }), "crypto");
}

TEST(Crypto, X25519Rfc7748) {
  const std::string alice_private = unhex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
  const std::string alice_public = unhex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
  const std::string bob_private = unhex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
  const std::string bob_public = unhex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
  const std::string shared = "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";

  EXPECT_EQ(crypto::x25519_public_of(alice_private), alice_public);
  EXPECT_EQ(crypto::x25519_public_of(bob_private), bob_public);
  EXPECT_EQ(hex(crypto::x25519_shared(alice_private, bob_public)), shared);
  EXPECT_EQ(hex(crypto::x25519_shared(bob_private, alice_public)), shared);
}

TEST(Crypto, X25519GeneratedPairsAgreeAndBadPeersAreRefused) {
  const auto a = crypto::x25519_generate();
  const auto b = crypto::x25519_generate();
  ASSERT_EQ(a.private_key.size(), 32u);
  ASSERT_EQ(a.public_key.size(), 32u);
  EXPECT_NE(a.private_key, b.private_key);
  EXPECT_EQ(crypto::x25519_shared(a.private_key, b.public_key), crypto::x25519_shared(b.private_key, a.public_key));

  // Low-order points (zero and one) give an all-zero secret.
  EXPECT_EQ(error_code_of([&] { crypto::x25519_shared(a.private_key, std::string(32, '\0')); }), "crypto");
  EXPECT_EQ(error_code_of([&] { crypto::x25519_shared(a.private_key, std::string(1, '\1') + std::string(31, '\0')); }),
            "crypto");
  EXPECT_EQ(error_code_of([&] { crypto::x25519_shared(a.private_key, std::string(31, 'x')); }), "crypto");
  EXPECT_EQ(error_code_of([&] { crypto::x25519_public_of(std::string(33, 'x')); }), "crypto");
}

TEST(Crypto, Ed25519Rfc8032Test1) {
  const std::string secret = unhex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
  const std::string public_key = unhex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  const std::string signature = unhex(
      "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24"
      "655141438e7a100b");

  EXPECT_EQ(crypto::ed25519_sign(secret, ""), signature);
  EXPECT_TRUE(crypto::ed25519_verify(public_key, signature, ""));
  EXPECT_FALSE(crypto::ed25519_verify(public_key, signature, "x"));
  std::string flipped = signature;
  flipped[10] ^= 1;
  EXPECT_FALSE(crypto::ed25519_verify(public_key, flipped, ""));
  EXPECT_FALSE(crypto::ed25519_verify(public_key.substr(1), signature, ""));
  EXPECT_FALSE(crypto::ed25519_verify(public_key, signature.substr(1), ""));
  EXPECT_FALSE(crypto::ed25519_verify(public_key, signature + "x", ""));
}

TEST(Crypto, Ed25519GeneratedPairSignsAndVerifies) {
  const auto pair = crypto::ed25519_generate();
  const std::string signature = crypto::ed25519_sign(pair.private_key, "payload");
  EXPECT_TRUE(crypto::ed25519_verify(pair.public_key, signature, "payload"));
  EXPECT_FALSE(crypto::ed25519_verify(crypto::ed25519_generate().public_key, signature, "payload"));
}

TEST(Crypto, AesGcmRoundTripAndAuthentication) {
  const std::string key = crypto::random_bytes(32);
  const std::string nonce = crypto::random_bytes(12);
  for (const std::string& plaintext : {std::string(), std::string("hello"), std::string(1000, '\0')}) {
    const std::string sealed = crypto::aes256gcm_seal(key, nonce, plaintext, "context");
    ASSERT_EQ(sealed.size(), plaintext.size() + 16);
    EXPECT_EQ(crypto::aes256gcm_open(key, nonce, sealed, "context"), plaintext);
  }

  const std::string sealed = crypto::aes256gcm_seal(key, nonce, "secret text", "context");
  std::string tampered_body = sealed;
  tampered_body[0] ^= 1;
  std::string tampered_tag = sealed;
  tampered_tag.back() ^= 1;
  std::string other_key = key;
  other_key[0] ^= 1;
  EXPECT_EQ(error_code_of([&] { crypto::aes256gcm_open(key, nonce, tampered_body, "context"); }), "crypto_auth");
  EXPECT_EQ(error_code_of([&] { crypto::aes256gcm_open(key, nonce, tampered_tag, "context"); }), "crypto_auth");
  EXPECT_EQ(error_code_of([&] { crypto::aes256gcm_open(key, nonce, sealed, "Context"); }), "crypto_auth");
  EXPECT_EQ(error_code_of([&] { crypto::aes256gcm_open(key, nonce, sealed, ""); }), "crypto_auth");
  EXPECT_EQ(error_code_of([&] { crypto::aes256gcm_open(other_key, nonce, sealed, "context"); }), "crypto_auth");
  EXPECT_EQ(error_code_of([&] { crypto::aes256gcm_open(key, nonce, sealed.substr(0, 15), "context"); }), "crypto_auth");
  EXPECT_EQ(error_code_of([&] { crypto::aes256gcm_seal(key.substr(1), nonce, "x"); }), "crypto");
  EXPECT_EQ(error_code_of([&] { crypto::aes256gcm_seal(key, nonce + "x", "x"); }), "crypto");
}

TEST(Crypto, AesGcmKnownAnswer) {
  // NIST GCM test case 13/14 (256-bit zero key, zero nonce).
  const std::string key(32, '\0');
  const std::string nonce(12, '\0');
  EXPECT_EQ(hex(crypto::aes256gcm_seal(key, nonce, "")), "530f8afbc74536b9a963b4f1c4cb738b");
  EXPECT_EQ(hex(crypto::aes256gcm_seal(key, nonce, std::string(16, '\0'))),
            "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919");
}

TEST(Crypto, RandomBytesAndConstantTimeEqual) {
  EXPECT_EQ(crypto::random_bytes(0), "");
  EXPECT_EQ(crypto::random_bytes(100).size(), 100u);
  EXPECT_NE(crypto::random_bytes(32), crypto::random_bytes(32));

  EXPECT_TRUE(crypto::constant_time_equal("", ""));
  EXPECT_TRUE(crypto::constant_time_equal("abc", "abc"));
  EXPECT_FALSE(crypto::constant_time_equal("abc", "abd"));
  EXPECT_FALSE(crypto::constant_time_equal("abc", "ab"));
  EXPECT_FALSE(crypto::constant_time_equal("", "a"));
}

TEST(Crypto, Base64Encoders) {
  struct Case {
    std::string bytes, standard, url;
  };
  const Case cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"fooba", "Zm9vYmE=", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
      {"\xfb\xff", "+/8=", "-_8"},
      {"\xff\xfe\xfd", "//79", "__79"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(crypto::b64_encode(c.bytes), c.standard) << c.standard;
    EXPECT_EQ(crypto::b64url_encode(c.bytes), c.url) << c.url;
  }
}

// ---- unb64: results checked against Python's base64.urlsafe_b64decode(value + "=" * (-len % 4)).

TEST(Unb64, MatchesThePaddedUrlsafeDecoder) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"QQ", "A"},
      {"QUI", "AB"},
      {"QUJD", "ABC"},
      {"QUJDRA", "ABCD"},
      {"QQ==", "A"},
      {"QQ=", "A"},
      {"QUI=", "AB"},
      {"QQ===", "A"},
      {"-_-_", "\xfb\xff\xbf"},
      {"+/+/", "\xfb\xff\xbf"},
      {"QQ\n==", "A"},
      {"QUJD!!!", "ABC"},                // skipped characters still count for the padding
      {"QQ==QUJD", "A"},                 // decoding stops at a complete pad sequence
      {"QQ=A=", std::string("A\0", 2)},  // a pad inside a quad is forgotten by the next data
      {"QUJ=D", "AB"},
      {"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg", bytes_of(31)},    // 42 characters: two "="
      {"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8", bytes_of(32)},   // 43 characters: one "="
      {"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g", bytes_of(33)},  // 44 characters: none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(crypto::unb64(c.text), c.bytes);
  }
}

TEST(Unb64, UndecodableTextIsAValueError) {
  for (const std::string text : {"Q", "QUJDR", "QU!I", "QU!", "Q Q", "=QQ", "Q=Q", "QQ\xc3\xa9"}) {
    SCOPED_TRACE(text);
    try {
      crypto::unb64(text);
      ADD_FAILURE() << "decoded";
    } catch (const core::CodedError& error) {
      EXPECT_EQ(error.code(), "invalid_base64");
    }
  }
}

TEST(Crypto, Sha256FedInPiecesEqualsTheWholeDigest) {
  const std::string data = crypto::random_bytes(100000);
  crypto::Sha256 pieces;
  for (std::size_t at = 0; at < data.size(); at += 777) pieces.update(std::string_view(data).substr(at, 777));
  EXPECT_EQ(pieces.hex_digest(), crypto::sha256_hex(data));
  crypto::Sha256 empty;
  EXPECT_EQ(empty.hex_digest(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(crypto::to_hex(std::string("\x00\xab\xff", 3)), "00abff");
}
