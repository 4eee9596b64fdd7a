#include <gtest/gtest.h>

#include "platform/named_event.h"
#include "support/signed_offers.h"
#include "unit/update/update_test_env.h"
#include "update/installer_handover.h"
#include "update/secure_update.h"
#include "update/update_error.h"

namespace {

using core::Json;
using test_support::OfferSigner;

const std::string kFile = test_support::program_bytes(5000);

TEST(UpdateOffer, EveryRuleOfThePayload) {
  const OfferSigner signer;
  const Json good = OfferSigner::payload("https://updates.invalid/f.exe", kFile);
  struct Case {
    const char* name;
    const char* field;
    Json value;  // discarded: the field is removed
    std::string outcome;
  };
  const Json removed(Json::value_t::discarded);
  const Case cases[] = {
      {"as offered", "purpose", "quorva-update-v1", "ok"},
      {"size 0", "size", 0, "invalid_update"},
      {"size one above the limit", "size", 367001601, "invalid_update"},
      {"size at the limit", "size", 367001600, "ok"},
      {"size as truth", "size", true, "invalid_update"},
      {"build with a fraction part", "build", 1805.0, "invalid_update"},
      {"build as text", "build", "1805", "invalid_update"},
      {"build as truth", "build", true, "invalid_update"},
      {"build not newer", "build", 1804, "invalid_update"},
      {"digest with a capital", "sha256", std::string(63, 'a') + "A", "invalid_update"},
      {"digest of 63 characters", "sha256", std::string(63, 'a'), "invalid_update"},
      {"digest of 65 characters", "sha256", std::string(65, 'a'), "invalid_update"},
      {"digest as a list", "sha256", Json::array({"a"}), "invalid_update"},
      {"no installer protocol", "updater_protocol", removed, "invalid_update"},
      {"installer protocol 2", "updater_protocol", 2, "invalid_update"},
      {"installer protocol 1.0", "updater_protocol", 1.0, "ok"},
      {"installer protocol as truth", "updater_protocol", true, "invalid_update"},
      {"other purpose", "purpose", "quorva-update-v2", "invalid_update"},
      {"scheme in capitals", "url", "HTTPS://updates.invalid/f.exe", "ok"},
      {"port", "url", "https://updates.invalid:8443/f.exe", "ok"},
      {"user name", "url", "https://user@updates.invalid/f.exe", "invalid_update"},
      {"password", "url", "https://user:pw@updates.invalid/f.exe", "invalid_update"},
      {"empty host", "url", "https:///f.exe", "invalid_update"},
      {"only a port", "url", "https://:443/f.exe", "invalid_update"},
      {"plain http", "url", "http://updates.invalid/f.exe", "invalid_update"},
      {"no authority", "url", "https:updates.invalid/f.exe", "invalid_update"},
      {"url as a number", "url", 5, "invalid_update"},
      {"no url", "url", removed, "invalid_update"},
  };
  for (const auto& c : cases) {
    Json payload = good;
    if (c.value.is_discarded()) {
      payload.erase(c.field);
    } else {
      payload[c.field] = c.value;
    }
    EXPECT_EQ(qf_test::outcome_of([&] { update::validate_offer(signer.envelope(payload), signer.config()); }),
              c.outcome)
        << c.name;
  }
  EXPECT_EQ(qf_test::outcome_of([&] { update::validate_offer(signer.envelope(Json::array({good})), signer.config()); }),
            "invalid_update");
}

TEST(UpdateOffer, SignatureAndKeysComeFirst) {
  const OfferSigner signer, stranger;
  Json broken = OfferSigner::payload("http://plain.invalid/f.exe", kFile);
  EXPECT_EQ(qf_test::outcome_of([&] { update::validate_offer(stranger.envelope(broken), signer.config()); }),
            "invalid_signature");
  Json no_keys = signer.config();
  no_keys.erase("update_keys");
  EXPECT_THROW(update::validate_offer(signer.envelope(broken), no_keys), update::ConfigKeyError);
}

struct ClientRig : qf_test::TransportRig {
  OfferSigner signer;
  std::shared_ptr<update::Transport> shared_transport = std::make_shared<update::Transport>(
      [this](const platform::HttpsRequest& request) { return client.open(request); }, cancel,
      [this](double seconds) { waits.push_back(seconds); }, &clock);

  update::UpdateClient client_for(const std::string& api_url) {
    return update::UpdateClient(signer.config(api_url), shared_transport);
  }
  Json offer(long long build) const {
    return signer.envelope(OfferSigner::payload("https://updates.invalid/f.exe", kFile, build));
  }
};

TEST(UpdateClientCheck, ServiceAddressRules) {
  struct Case {
    const char* api_url;
    std::string outcome;
    std::string requested;
  } cases[] = {
      {"https://updates.invalid///", "nothing", "https://updates.invalid/updates/latest"},
      {"http://updates.invalid", "not_configured", ""},
      {"HTTPS://updates.invalid", "not_configured", ""},
      {"", "not_configured", ""},
  };
  for (const auto& c : cases) {
    ClientRig rig;
    rig.client.then_respond(204, "");
    std::string outcome;
    try {
      outcome = rig.client_for(c.api_url).check() ? "offer" : "nothing";
    } catch (const app::EnvelopeError& e) {
      outcome = e.code();
    }
    EXPECT_EQ(outcome, c.outcome) << c.api_url;
    const auto requests = rig.client.requests();
    EXPECT_EQ(requests.empty() ? "" : requests[0].url, c.requested) << c.api_url;
    EXPECT_EQ(rig.env.records("error").size(), c.outcome == "nothing" ? 0u : 1u) << c.api_url;
  }
}

TEST(UpdateClientCheck, OnlyANewerBuildIsAnOffer) {
  struct Case {
    long long build;
    std::string check;
    std::string download;
  } cases[] = {
      {1805, "offer", "ok"},
      {1804, "nothing", "invalid_update"},
      {-1, "invalid_update", "invalid_update"},
  };
  for (const auto& c : cases) {
    ClientRig rig;
    const Json envelope = rig.offer(c.build);
    rig.client.then_respond(200, core::dumps(envelope));
    auto client = rig.client_for("https://updates.invalid");
    std::string check;
    try {
      const auto offer = client.check();
      check = offer ? "offer" : "nothing";
      if (offer) {
        EXPECT_EQ(*offer, envelope);
      }
    } catch (const app::EnvelopeError& e) {
      check = e.code();
    }
    EXPECT_EQ(check, c.check) << c.build;
    const auto records_after_check = rig.env.records("error").size();
    EXPECT_EQ(records_after_check, check == "invalid_update" ? 1u : 0u) << c.build;

    rig.client.then_respond(200, kFile);
    Json pending;
    const std::string download = qf_test::outcome_of([&] { pending = client.download(envelope); });
    EXPECT_EQ(download, c.download) << c.build;
    if (download == "ok") {
      EXPECT_EQ(pending["envelope"], envelope);
      EXPECT_EQ(
          pending["file"],
          (std::filesystem::absolute(rig.env.updates_folder()) / (core::crypto::sha256_hex(kFile) + ".exe")).string());
    } else {
      EXPECT_EQ(rig.env.records("error").size(), records_after_check) << "a refused offer is not recorded";
    }
  }
}

TEST(UpdateClientCheck, TransportFailuresBecomeCodes) {
  ClientRig rig;
  rig.client.then_respond(404, "");
  EXPECT_EQ(qf_test::outcome_of([&] { rig.client_for("https://updates.invalid").check(); }), "http_404");
  const auto errors = rig.env.records("error");
  ASSERT_EQ(errors.size(), 2u);  // the manifest try, then the check
  EXPECT_EQ(errors[1]["stage"], "check");
  EXPECT_EQ(errors[1]["kind"], "HttpStatusError");

  Json no_keys = rig.signer.config("https://updates.invalid");
  no_keys.erase("update_keys");
  rig.client.then_respond(200, core::dumps(rig.offer(1805)));
  EXPECT_EQ(qf_test::outcome_of([&] { update::UpdateClient(no_keys, rig.shared_transport).check(); }), "update_failed");
}

TEST(UpdateClientDownload, CancelEndsTheDownloadAndIsRecorded) {
  ClientRig rig;
  auto client = rig.client_for("https://updates.invalid");
  client.cancel();
  EXPECT_EQ(qf_test::outcome_of([&] { client.download(rig.offer(1805)); }), "update_cancelled");
  std::vector<std::string> stages;
  for (const auto& record : rig.env.records("error")) stages.push_back(record["stage"]);
  EXPECT_EQ(stages, (std::vector<std::string>{"download", "download"}));  // the transport's and the client's
  EXPECT_TRUE(rig.client.requests().empty());
}

}  // namespace

namespace {

TEST(UpdateReadySignal, SetsAnExistingEventAndIgnoresTheRest) {
  qf_test::UpdateEnv env;
  test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", (env.root() / "runtime").string());
  std::filesystem::create_directories(env.root() / "runtime");
  EXPECT_NO_THROW(update::signal_update_ready(""));
  EXPECT_NO_THROW(update::signal_update_ready("Local\\QUORVA_UPDATE_READY_1_2"));
  auto event = platform::NamedEvent::create("Local\\QUORVA_UPDATE_READY_3_4", env.data_folder());
  update::signal_update_ready("Local\\QUORVA_UPDATE_READY_3_4");
  EXPECT_TRUE(event.is_set());
  EXPECT_FALSE(platform::NamedEvent::open("Local\\QUORVA_UPDATE_READY_1_2", env.data_folder()).has_value());
}

}  // namespace
