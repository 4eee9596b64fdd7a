#include <gtest/gtest.h>

#include "unit/update/update_test_env.h"
#include "update/update_error.h"

namespace {

using platform::HttpsCause;

TEST(UpdateTransportRequest, FixedHeadersFirstAndTheCallersReplaceThem) {
  qf_test::TransportRig rig;
  const auto plain = rig.transport.request("https://x.invalid/a");
  EXPECT_EQ(plain.method, "GET");
  EXPECT_EQ(plain.headers,
            (update::HeaderList{{"User-Agent", "QUORVA-FISH/0.18.4 (Windows)"}, {"Accept-Encoding", "identity"}}));
  const auto own = rig.transport.request("https://x.invalid/a", {{"accept-encoding", "gzip"}, {"Range", "bytes=5-"}});
  EXPECT_EQ(own.headers,
            (update::HeaderList{
                {"User-Agent", "QUORVA-FISH/0.18.4 (Windows)"}, {"Accept-Encoding", "gzip"}, {"Range", "bytes=5-"}}));
}

TEST(UpdateManifest, RetriesServerTroubleWithGrowingWaits) {
  qf_test::TransportRig rig;
  rig.client.then_respond(503, "busy");
  rig.client.then_respond(503, "busy");
  rig.client.then_respond(200, R"({"key_id": "k"})");
  const auto manifest = rig.transport.manifest("https://x.invalid/updates/latest");
  ASSERT_TRUE(manifest);
  EXPECT_EQ((*manifest)["key_id"], "k");
  const auto requests = rig.client.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].timeout_seconds, 20.0);
  EXPECT_EQ(requests[0].abort, rig.cancel.get());
  EXPECT_EQ(rig.waits, (std::vector<double>{1, 2}));
  const auto errors = rig.env.records("error");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0]["stage"], "check");
  EXPECT_EQ(errors[0]["code"], "http_503");
}

TEST(UpdateManifest, OutcomesOfOneTry) {
  const std::string longest = "\"" + std::string(32766, 'a') + "\"";
  struct Case {
    const char* name;
    std::function<void(test_support::FakeHttpsClient&)> script;
    std::string outcome;  // a code, "nothing", or "value"
    std::size_t requests;
    std::size_t records;
  };
  const Case cases[] = {
      {"404 propagates at once", [](auto& c) { c.then_respond(404, "no"); }, "http_status", 1, 1},
      {"204 is no update", [](auto& c) { c.then_respond(204, ""); }, "nothing", 1, 0},
      {"206 is unexpected", [](auto& c) { c.then_respond(206, "{}"); }, "invalid_update_response", 1, 0},
      {"32768 bytes are read", [&](auto& c) { c.then_respond(200, longest); }, "value", 1, 0},
      {"32769 bytes are too many", [&](auto& c) { c.then_respond(200, longest + " "); }, "invalid_update", 1, 0},
      {"not JSON", [](auto& c) { c.then_respond(200, "{"); }, "json_decode", 1, 0},
      {"UTF-16 text",
       [](auto& c) {
         c.then_respond(200, std::string("\xff\xfe[\0"
                                         "1\0]\0",
                                         8));
       },
       "value", 1, 0},
      {"three time-outs",
       [](auto& c) {
         for (int i = 0; i < 3; ++i) c.then_fail(HttpsCause::kTimeout);
       },
       "https_timeout", 3, 3},
      {"redirect refused", [](auto& c) { c.then_fail(HttpsCause::kRefused); }, "invalid_update", 1, 0},
  };
  for (const auto& c : cases) {
    qf_test::TransportRig rig;
    c.script(rig.client);
    std::string outcome;
    try {
      const auto manifest = rig.transport.manifest("https://x.invalid/updates/latest");
      outcome = manifest ? "value" : "nothing";
    } catch (const core::CodedError& e) {
      outcome = e.code();
    }
    EXPECT_EQ(outcome, c.outcome) << c.name;
    EXPECT_EQ(rig.client.requests().size(), c.requests) << c.name;
    EXPECT_EQ(rig.env.records("error").size(), c.records) << c.name;
  }
}

TEST(UpdateManifest, CancelDuringTheFirstWaitStillSendsTheSecondRequest) {
  qf_test::TransportRig rig;
  rig.on_wait = [&](double) { rig.cancel->set(); };
  rig.client.then_fail(HttpsCause::kTimeout);
  rig.client.then_fail(HttpsCause::kTimeout);
  EXPECT_EQ(qf_test::outcome_of([&] { rig.transport.manifest("https://x.invalid/updates/latest"); }),
            "update_cancelled");
  EXPECT_EQ(rig.client.requests().size(), 2u);
  EXPECT_EQ(rig.waits.size(), 1u);
}

}  // namespace

namespace {

TEST(UpdateManifest, CancelWhileTheBodyIsReadEndsTheCheck) {
  qf_test::TransportRig rig;
  rig.client.then([](const platform::HttpsRequest& request) {
    auto response = std::make_unique<test_support::FakeHttpsResponse>(
        200, "{}", std::vector<std::pair<std::string, std::string>>{}, request.url);
    response->fail_after = 0;
    response->fail_cause = HttpsCause::kAborted;
    return response;
  });
  EXPECT_EQ(qf_test::outcome_of([&] { rig.transport.manifest("https://x.invalid/updates/latest"); }),
            "update_cancelled");
  EXPECT_EQ(rig.client.requests().size(), 1u);
  EXPECT_TRUE(rig.env.records("error").empty());
}

}  // namespace
