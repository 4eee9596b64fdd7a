#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/files.h"
#include "support/loopback_https/fake_update_service.h"
#include "support/signed_offers.h"
#include "unit/update/update_test_env.h"
#include "update/secure_update.h"
#include "update/update_error.h"

namespace {

using core::Json;
using Fault = test_support::FakeUpdateService::Fault;
using test_support::OfferSigner;

// The update client on the platform HTTPS client against the fake service. Time-outs are
// shortened by wrapping the opener; waits between tries are recorded, not slept.
struct UpdateLoopback {
  qf_test::UpdateEnv env;
  test_support::FakeUpdateService service;
  std::filesystem::path ca = test_support::test_certificates().write_ca_file(env.root());
  std::shared_ptr<platform::HttpsClient> https = platform::make_https_client(ca);
  OfferSigner signer;
  std::string file = test_support::program_bytes(2 * 1024 * 1024 + 1234);
  double timeout = 1.0;
  std::vector<double> waits;
  std::shared_ptr<core::Event> cancel = std::make_shared<core::Event>();

  UpdateLoopback() { service.set_file(file); }

  std::shared_ptr<update::Transport> transport() {
    return std::make_shared<update::Transport>(
        [this](platform::HttpsRequest request) {
          request.timeout_seconds = std::min(request.timeout_seconds, timeout);
          return https->open(request);
        },
        cancel, [this](double seconds) { waits.push_back(seconds); });
  }
  update::UpdateClient client() { return update::UpdateClient(signer.config(service.base_url()), transport()); }
  Json offer(const std::string& url, const std::string& bytes, long long build = 1805) const {
    return signer.envelope(OfferSigner::payload(url, bytes, build));
  }
  Json offer() const { return offer(service.file_url(), file); }

  std::string download_code(const Json& envelope) {
    try {
      client().download(envelope);
    } catch (const core::CodedError& e) {
      return e.code();
    }
    return "ok";
  }
  std::vector<std::string> ranges() const {
    std::vector<std::string> out;
    for (const auto& request : service.requests())
      if (request.path == "/files/update.bin") out.push_back(request.header("Range"));
    return out;
  }
};

TEST(UpdateLoopback, CheckThenDownloadEndToEnd) {
  UpdateLoopback loop;
  const Json envelope = loop.offer();
  loop.service.set_manifest(200, core::dumps(envelope));
  auto client = loop.client();
  const auto offer = client.check();
  ASSERT_TRUE(offer);
  EXPECT_EQ(*offer, envelope);
  std::vector<std::string> stages;
  const Json pending = client.download(*offer, [&](const update::Progress& p) { stages.push_back(p.stage); });
  EXPECT_EQ(platform::read_file(pending["file"].get<std::string>()), loop.file);
  EXPECT_EQ(stages.front(), "download");
  EXPECT_EQ(stages.back(), "verify");
  for (const auto& request : loop.service.requests()) {
    EXPECT_EQ(request.header("User-Agent"), "QUORVA-FISH/0.18.4 (Windows)");
    EXPECT_EQ(request.header("Accept-Encoding"), "identity");
  }
}

TEST(UpdateLoopback, ADropAtHalfIsResumedWithRange) {
  UpdateLoopback loop;
  loop.service.fail_next(Fault::kDropAtHalf);
  EXPECT_EQ(loop.download_code(loop.offer()), "ok");
  const auto ranges = loop.ranges();
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0], "");
  EXPECT_NE(ranges[1], "");
  EXPECT_EQ(loop.waits, (std::vector<double>{1}));
  EXPECT_EQ(loop.env.records("error").at(0)["code"], "network_error");
}

TEST(UpdateLoopback, StallTimesOutThenResumes) {
  UpdateLoopback loop;
  loop.service.fail_next(Fault::kStallAtHalf);
  EXPECT_EQ(loop.download_code(loop.offer()), "ok");
  EXPECT_EQ(loop.env.records("error").at(0)["code"], "network_timeout");
  EXPECT_NE(loop.ranges().at(1), "");
  loop.service.release_stalls();
}

TEST(UpdateLoopback, SlowButSteadyOutlastsTheTimeOut) {
  UpdateLoopback loop;
  loop.service.set_slow_pace(0.05, 64 * 1024);  // about 1.7 s in all, against a 1 s time-out
  loop.service.fail_next(Fault::kSlowSteady);
  EXPECT_EQ(loop.download_code(loop.offer()), "ok");
  EXPECT_TRUE(loop.env.records("error").empty());
}

TEST(UpdateLoopback, FilesAndOffersThatBreakTheRules) {
  struct Case {
    const char* name;
    std::function<Json(UpdateLoopback&)> prepare;  // returns the offer
    std::string code;
    std::size_t file_requests;
  };
  const Case cases[] = {
      {"wrong Content-Length",
       [](UpdateLoopback& l) {
         l.service.fail_next(Fault::kWrongLength);
         return l.offer();
       },
       "invalid_update_size", 1},
      {"overlong body",
       [](UpdateLoopback& l) {
         l.service.fail_next(Fault::kOverlong);
         return l.offer();
       },
       "invalid_update_size", 1},
      {"wrong hash",
       [](UpdateLoopback& l) { return l.offer(l.service.file_url(), test_support::program_bytes(l.file.size(), 'q')); },
       "download_integrity", 5},
      {"not a program",
       [](UpdateLoopback& l) {
         l.file[0] = 'M';
         l.service.set_file(l.file);
         return l.offer();
       },
       "download_integrity", 5},
      {"redirect to plain http", [](UpdateLoopback& l) { return l.offer(l.service.redirect_to_http_url(), l.file); },
       "invalid_update", 0},
      {"bad signature",
       [](UpdateLoopback& l) {
         Json envelope = l.offer();
         envelope["signature"] = OfferSigner().envelope(Json::object())["signature"];
         return envelope;
       },
       "invalid_signature", 0},
      {"unknown key id",
       [](UpdateLoopback& l) {
         Json envelope = l.offer();
         envelope["key_id"] = "old";
         return envelope;
       },
       "invalid_signature", 0},
      {"replayed current build", [](UpdateLoopback& l) { return l.offer(l.service.file_url(), l.file, 1804); },
       "invalid_update", 0},
  };
  for (const auto& c : cases) {
    UpdateLoopback loop;
    const Json envelope = c.prepare(loop);
    EXPECT_EQ(loop.download_code(envelope), c.code) << c.name;
    EXPECT_EQ(loop.service.file_requests(), c.file_requests) << c.name;
  }
}

// A length that is no number is a fault of the answer's value, not of the transfer: one request,
// no retry, no "transfer" record, and the updates folder stays as it was.
TEST(UpdateLoopback, ALengthThatIsNoNumberEndsTheDownloadAtOnce) {
  UpdateLoopback loop;
  loop.service.fail_next(Fault::kLengthNotANumber);
  EXPECT_EQ(loop.download_code(loop.offer()), "update_failed");
  EXPECT_EQ(loop.service.file_requests(), 1u);
  EXPECT_TRUE(loop.waits.empty());
  const auto errors = loop.env.records("error");
  ASSERT_FALSE(errors.empty());
  for (const auto& error : errors) {
    EXPECT_EQ(error["stage"], "download");
    EXPECT_EQ(error["code"], "update_failed");
  }
  std::error_code ignored;
  EXPECT_TRUE(std::filesystem::is_empty(loop.env.updates_folder(), ignored));
}

TEST(UpdateLoopback, ManifestsThatBreakTheRules) {
  struct Case {
    const char* name;
    std::function<void(UpdateLoopback&)> prepare;
    std::string outcome;
  };
  const Case cases[] = {
      {"replayed current build",
       [](UpdateLoopback& l) { l.service.set_manifest(200, core::dumps(l.offer(l.service.file_url(), l.file, 1804))); },
       "nothing"},
      {"oversized", [](UpdateLoopback& l) { l.service.set_manifest(200, "\"" + std::string(40000, 'a') + "\""); },
       "invalid_update"},
      {"malformed", [](UpdateLoopback& l) { l.service.set_manifest(200, "{\"key_id\":"); }, "update_failed"},
      {"no update", [](UpdateLoopback& l) { l.service.set_manifest(204, ""); }, "nothing"},
  };
  for (const auto& c : cases) {
    UpdateLoopback loop;
    c.prepare(loop);
    std::string outcome;
    try {
      outcome = loop.client().check() ? "offer" : "nothing";
    } catch (const core::CodedError& e) {
      outcome = e.code();
    }
    EXPECT_EQ(outcome, c.outcome) << c.name;
  }
}

TEST(UpdateLoopback, UntrustedServersAreRetriedAsCertificateFailures) {
  const auto& certificates = test_support::test_certificates();
  for (const auto* identity : {&certificates.foreign_server(), &certificates.wrong_host_server()}) {
    UpdateLoopback loop;
    test_support::FakeUpdateService untrusted(*identity);
    untrusted.set_file(loop.file);
    EXPECT_EQ(loop.download_code(loop.offer(untrusted.file_url(), loop.file)), "tls_certificate");
    EXPECT_EQ(loop.waits, (std::vector<double>{1, 2, 4, 8}));
    EXPECT_TRUE(untrusted.requests().empty());
  }
}

TEST(UpdateLoopback, BusyAndCancelledDownloadsThenResume) {
  UpdateLoopback loop;
  loop.timeout = 30.0;
  loop.service.fail_next(Fault::kStallAtHalf);
  std::string first;
  std::thread worker([&] { first = loop.download_code(loop.offer()); });
  while (loop.service.file_requests() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into the stall
  EXPECT_EQ(loop.download_code(loop.offer()), "update_busy");
  const auto cancelled_at = std::chrono::steady_clock::now();
  loop.cancel->set();
  worker.join();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - cancelled_at).count(), 0.5);
  EXPECT_EQ(first, "update_cancelled");
  loop.service.release_stalls();

  loop.cancel = std::make_shared<core::Event>();
  EXPECT_EQ(loop.download_code(loop.offer()), "ok");
  EXPECT_NE(loop.ranges().back(), "");
}

}  // namespace
