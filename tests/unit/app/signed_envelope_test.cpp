#include "app/signed_envelope.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/crypto.h"
#include "core/json.h"
#include "core/pyjson.h"
#include "settings_test_env.h"

namespace {

using core::Json;
namespace crypto = core::crypto;

// ---- verify_envelope

struct Signer {
  crypto::Ed25519KeyPair pair = crypto::ed25519_generate();

  std::string public_text() const { return crypto::b64url_encode(pair.public_key); }
  Json keys(const std::string& id = "main") const { return Json{{id, public_text()}}; }

  // Envelope with `payload_text` (already base64url or not) signed over `signed_text`.
  Json envelope(const std::string& payload_text, const std::string& signed_text, const std::string& id = "main") const {
    return Json{{"key_id", id},
                {"payload", payload_text},
                {"signature", crypto::b64url_encode(crypto::ed25519_sign(pair.private_key, signed_text))}};
  }
  Json envelope_of(const std::string& json_text, const std::string& id = "main") const {
    const std::string payload = crypto::b64url_encode(json_text);
    return envelope(payload, payload, id);
  }
};

// Payload text of exactly `chars` characters (a multiple of 4) holding a JSON object.
std::string payload_of_length(std::size_t chars) {
  const std::size_t json_bytes = chars / 4 * 3;
  const std::string json = "{\"pad\": \"" + std::string(json_bytes - 11, 'x') + "\"}";
  return crypto::b64url_encode(json);
}

TEST(VerifyEnvelope, ReturnsThePayloadOfAGoodEnvelope) {
  const Signer signer;
  Json envelope = signer.envelope_of(R"({"version": "0.19.0", "size": 10, "ratio": 1.0})");
  envelope["note"] = "ignored";
  EXPECT_EQ(core::dumps(app::verify_envelope(envelope, signer.keys())),
            R"({"version": "0.19.0", "size": 10, "ratio": 1.0})");

  EXPECT_EQ(app::verify_envelope(signer.envelope_of("[1, 2]"), signer.keys()), Json::parse("[1, 2]"));

  const std::string longest = payload_of_length(12000);
  ASSERT_EQ(longest.size(), 12000u);
  EXPECT_EQ(app::verify_envelope(signer.envelope(longest, longest), signer.keys())["pad"].get<std::string>().size(),
            12000u / 4 * 3 - 11);
}

TEST(VerifyEnvelope, EveryFailureIsInvalidSignature) {
  const Signer signer;
  const Signer stranger;
  const std::string good_json = R"({"version": "0.19.0"})";
  const std::string good_payload = crypto::b64url_encode(good_json);
  const Json good = signer.envelope_of(good_json);
  const auto without = [&](const char* member) {
    Json e = good;
    e.erase(member);
    return e;
  };
  const auto with = [&](const char* member, Json value) {
    Json e = good;
    e[member] = std::move(value);
    return e;
  };
  const std::string too_long = payload_of_length(12000) + "!";  // "!" is skipped when decoding

  struct Case {
    const char* name;
    Json envelope;
    Json keys;
  };
  const std::vector<Case> cases = {
      {"not an object", Json::array({good}), signer.keys()},
      {"null", Json(nullptr), signer.keys()},
      {"12001 characters", signer.envelope(too_long, too_long), signer.keys()},
      {"missing key_id", without("key_id"), signer.keys()},
      {"missing payload", without("payload"), signer.keys()},
      {"missing signature", without("signature"), signer.keys()},
      {"unknown key id", good, signer.keys("other")},
      {"key under another id", signer.envelope_of(good_json, "old"),
       Json{{"old", stranger.public_text()}, {"main", signer.public_text()}}},
      {"key id not text", with("key_id", 1), Json{{"1", signer.public_text()}}},
      {"keys not a map", good, Json::array({signer.public_text()})},
      {"key not text", good, Json{{"main", 5}}},
      {"key of 31 bytes", good, Json{{"main", crypto::b64url_encode(signer.pair.public_key.substr(1))}}},
      {"signature of 63 bytes",
       with("signature", crypto::b64url_encode(crypto::ed25519_sign(signer.pair.private_key, good_payload).substr(1))),
       signer.keys()},
      {"signature bad base64", with("signature", good["signature"].get<std::string>() + "A"), signer.keys()},
      {"signed by another key", stranger.envelope_of(good_json), signer.keys()},
      {"signed over the decoded json", signer.envelope(good_payload, good_json), signer.keys()},
      {"payload changed", with("payload", crypto::b64url_encode(R"({"version": "9.9.9"})")), signer.keys()},
      {"payload not text", with("payload", Json::array({1})), signer.keys()},
      {"payload not ascii", signer.envelope("eyJ9é", "eyJ9é"), signer.keys()},
      {"payload bad base64", signer.envelope("eyJhIjogMX0x9", "eyJhIjogMX0x9"), signer.keys()},
      {"payload not json", signer.envelope_of("{\"version\": "), signer.keys()},
      {"payload not utf-8", signer.envelope_of("{\"v\": \"\xff\"}"), signer.keys()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      app::verify_envelope(c.envelope, c.keys);
      ADD_FAILURE() << "accepted";
    } catch (const app::EnvelopeError& error) {
      EXPECT_EQ(error.code(), "invalid_signature");
      EXPECT_STREQ(error.what(), "invalid_signature");
    }
  }
}

TEST(VerifyEnvelope, TheUnderlyingFailureIsAttached) {
  const Signer signer;
  try {
    app::verify_envelope(signer.envelope_of(R"({"a": 1})"), signer.keys("other"));
    FAIL() << "accepted";
  } catch (const app::EnvelopeError& error) {
    EXPECT_NE(core::describe(std::current_exception()).find("Caused by"), std::string::npos);
    try {
      std::rethrow_if_nested(error);
      ADD_FAILURE() << "no cause";
    } catch (const core::CodedError& cause) {
      EXPECT_NE(cause.code(), "invalid_signature");
    }
  }
}

// ---- public_config

class PublicConfigTest : public ::testing::Test {
 protected:
  qf_test::SettingsEnv env;
  void write_config(const std::string& text) { env.put(env.program_folder() / "assets" / "security.json", text); }
};

TEST_F(PublicConfigTest, ReadsTheFileAfreshAndFallsBackToTheBuiltInMap) {
  const std::string built_in = R"({"api_url": "", "update_keys": {}})";
  EXPECT_EQ(core::dumps(app::public_config()), built_in);

  write_config(R"({"diagnostics_key": "abc", "api_url": "https://example.test", "update_keys": {"k": "x"}, "x": 1})");
  EXPECT_EQ(core::dumps(app::public_config()),
            R"({"diagnostics_key": "abc", "api_url": "https://example.test", "update_keys": {"k": "x"}, "x": 1})");

  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"only api_url", R"({"api_url": "https://u.test"})", R"({"api_url": "https://u.test"})"},
      {"invalid json", R"({"api_url": )", built_in},
      {"invalid utf-8", "{\"api_url\": \"\xff\"}", built_in},
      {"not an object", R"(["https://u.test"])", built_in},
      {"empty", "", built_in},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_config(c.text);
    EXPECT_EQ(core::dumps(app::public_config()), c.expected);
  }
}

}  // namespace
