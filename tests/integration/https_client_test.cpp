#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/threads.h"
#include "platform/https_client.h"
#include "support/loopback_https/fake_update_service.h"
#include "support/signed_offers.h"
#include "support/test_env.h"

namespace {

using platform::HttpsCause;
using Fault = test_support::FakeUpdateService::Fault;
using Seconds = std::chrono::duration<double>;

struct Loopback {
  test_support::TempFolder folder{"qf-https"};
  test_support::FakeUpdateService service;
  std::filesystem::path ca = test_support::test_certificates().write_ca_file(folder.path());
  std::unique_ptr<platform::HttpsClient> client = platform::make_https_client(ca);
  std::string file = test_support::program_bytes(3 * 1024 * 1024 + 17);

  Loopback() { service.set_file(file); }

  platform::HttpsRequest get(const std::string& url, double timeout = 5.0) const {
    platform::HttpsRequest request;
    request.url = url;
    request.timeout_seconds = timeout;
    return request;
  }
};

std::string read_all(platform::HttpsResponse& response, std::size_t piece = 100000) {
  std::string body;
  for (std::string got; !(got = response.read(piece)).empty();) {
    EXPECT_LE(got.size(), piece);
    body += got;
  }
  return body;
}

HttpsCause cause_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const platform::HttpsError& e) {
    return e.cause();
  }
  ADD_FAILURE() << "no HttpsError";
  return HttpsCause::kOther;
}

TEST(HttpsClient, ReadsTheBodyInPiecesWithHeadersAndSentHeaders) {
  Loopback loop;
  auto request = loop.get(loop.service.file_url());
  request.headers = {{"User-Agent", "probe/1"}, {"X-Empty", ""}};
  auto response = loop.client->open(request);
  EXPECT_EQ(response->status(), 200);
  EXPECT_EQ(response->url(), loop.service.file_url());
  EXPECT_EQ(response->header("content-length"), std::to_string(loop.file.size()));
  EXPECT_EQ(response->header("X-Missing", "none"), "none");
  EXPECT_EQ(read_all(*response), loop.file);
  EXPECT_EQ(response->read(10), "");
  const auto seen = loop.service.requests().at(0);
  EXPECT_EQ(seen.header("User-Agent"), "probe/1");
}

// The client does not judge the declared length: an answer whose length is no number reaches
// the caller with that header, and its body (chunked here) reads to its end.
TEST(HttpsClient, ALengthThatIsNoNumberIsTheCallersToJudge) {
  Loopback loop;
  loop.service.fail_next(Fault::kLengthNotANumber);
  auto response = loop.client->open(loop.get(loop.service.file_url()));
  EXPECT_EQ(response->status(), 200);
  EXPECT_EQ(response->header("Content-Length"), "abc");
  EXPECT_EQ(read_all(*response), loop.file);
}

TEST(HttpsClient, RedirectsAreFollowedOverHttpsOnly) {
  Loopback loop;
  auto followed = loop.client->open(loop.get(loop.service.redirect_url()));
  EXPECT_EQ(followed->url(), loop.service.file_url());
  EXPECT_EQ(read_all(*followed).size(), loop.file.size());

  auto not_followed = loop.get(loop.service.redirect_url());
  not_followed.follow_redirects = false;
  try {
    loop.client->open(not_followed);
    ADD_FAILURE() << "no status failure";
  } catch (const platform::HttpStatusError& e) {
    EXPECT_EQ(e.status(), 302);
  }
  EXPECT_EQ(cause_of([&] { loop.client->open(loop.get(loop.service.redirect_to_http_url())); }), HttpsCause::kRefused);
  EXPECT_EQ(cause_of([&] { loop.client->open(loop.get("http://127.0.0.1:1/x")); }), HttpsCause::kRefused);
  auto injected = loop.get(loop.service.file_url());
  injected.headers = {{"X-A", "1\r\nX-B: 2"}};
  EXPECT_EQ(cause_of([&] { loop.client->open(injected); }), HttpsCause::kRefused);
}

TEST(HttpsClient, ErrorStatusKeepsItsBody) {
  Loopback loop;
  loop.service.fail_next(Fault::kStatus404);
  try {
    loop.client->open(loop.get(loop.service.file_url()));
    ADD_FAILURE() << "no status failure";
  } catch (const platform::HttpStatusError& e) {
    EXPECT_EQ(e.status(), 404);
    EXPECT_EQ(read_all(e.response()), "unavailable");
    EXPECT_EQ(std::string(e.what()).find("127.0.0.1"), std::string::npos);
  }
}

TEST(HttpsClient, UntrustedPeersAreRefused) {
  const auto& certificates = test_support::test_certificates();
  test_support::TempFolder folder{"qf-https"};
  const auto ca = certificates.write_ca_file(folder.path());
  struct Case {
    const char* name;
    const test_support::CertifiedKey& identity;
  } cases[] = {{"foreign CA", certificates.foreign_server()}, {"wrong host name", certificates.wrong_host_server()}};
  for (const auto& c : cases) {
    test_support::FakeUpdateService service(c.identity);
    auto client = platform::make_https_client(ca);
    platform::HttpsRequest request;
    request.url = service.file_url();
    try {
      client->open(request);
      ADD_FAILURE() << c.name;
    } catch (const platform::HttpsError& e) {
      EXPECT_EQ(e.cause(), HttpsCause::kCertificate) << c.name;
      EXPECT_EQ(std::string(e.what()).find("127.0.0.1"), std::string::npos) << c.name;
    }
    EXPECT_TRUE(service.requests().empty()) << c.name;
  }
  // Without the extra CA file the test CA is trusted only through SSL_CERT_FILE.
  test_support::FakeUpdateService service;
  platform::HttpsRequest request;
  request.url = service.file_url();
  {
    test_support::ScopedEnv no_file("SSL_CERT_FILE", std::nullopt);
    EXPECT_EQ(cause_of([&] { platform::make_https_client()->open(request); }), HttpsCause::kCertificate);
  }
  test_support::ScopedEnv trusted("SSL_CERT_FILE", ca.string());
  EXPECT_EQ(platform::make_https_client()->open(request)->status(), 200);
}

// A client keeps its loaded certificates between requests, yet a changed SSL_CERT_FILE, or a
// changed file behind it, applies to its next request.
TEST(HttpsClient, TrustFollowsTheEnvironmentAndItsFiles) {
  const auto& certificates = test_support::test_certificates();
  test_support::TempFolder folder{"qf-https"};
  const auto ca = certificates.write_ca_file(folder.path());
  const auto bundle = folder.path() / "bundle.pem";
  std::filesystem::copy_file(ca, bundle);
  test_support::FakeUpdateService service;
  platform::HttpsRequest request;
  request.url = service.file_url();
  auto client = platform::make_https_client();
  {
    test_support::ScopedEnv no_file("SSL_CERT_FILE", std::nullopt);
    EXPECT_EQ(cause_of([&] { client->open(request); }), HttpsCause::kCertificate);
  }
  test_support::ScopedEnv trusted("SSL_CERT_FILE", bundle.string());
  EXPECT_EQ(client->open(request)->status(), 200);
  EXPECT_EQ(client->open(request)->status(), 200);
  // The bundle now holds a certificate of another CA only (the foreign server's own).
  {
    std::ofstream out(bundle, std::ios::binary | std::ios::trunc);
    out << certificates.foreign_server().certificate_pem() << "\n\n";
  }
  EXPECT_EQ(cause_of([&] { client->open(request); }), HttpsCause::kCertificate);
}

TEST(HttpsClient, TimeOutCountsEachWaitNotTheTransfer) {
  Loopback loop;
  loop.service.fail_next(Fault::kStallAtHalf);
  auto stalled = loop.client->open(loop.get(loop.service.file_url(), 1.0));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(cause_of([&] { read_all(*stalled); }), HttpsCause::kTimeout);
  const double waited = Seconds(std::chrono::steady_clock::now() - start).count();
  EXPECT_GT(waited, 0.9);
  EXPECT_LT(waited, 5.0);

  loop.service.set_slow_pace(0.05, 64 * 1024);  // about 2.5 s for the whole file, steady
  loop.service.fail_next(Fault::kSlowSteady);
  auto slow = loop.client->open(loop.get(loop.service.file_url(), 1.0));
  EXPECT_EQ(read_all(*slow), loop.file);
}

TEST(HttpsClient, AbortEndsAWaitAtOnce) {
  Loopback loop;
  loop.service.fail_next(Fault::kStallAtHalf);
  core::Event abort;
  auto request = loop.get(loop.service.file_url(), 30.0);
  request.abort = &abort;
  auto response = loop.client->open(request);
  std::chrono::steady_clock::time_point set_at;
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    set_at = std::chrono::steady_clock::now();
    abort.set();
  });
  EXPECT_EQ(cause_of([&] { read_all(*response); }), HttpsCause::kAborted);
  const auto ended_at = std::chrono::steady_clock::now();
  setter.join();
  EXPECT_LT(Seconds(ended_at - set_at).count(), 0.2);
}

TEST(HttpsClient, LostConnectionsAndRefusedPorts) {
  Loopback loop;
  loop.service.fail_next(Fault::kDropAtHalf);
  auto dropped = loop.client->open(loop.get(loop.service.file_url()));
  EXPECT_EQ(cause_of([&] { read_all(*dropped); }), HttpsCause::kDropped);
  try {
    loop.client->open(loop.get("https://127.0.0.1:1/x"));
    ADD_FAILURE() << "connected to port 1";
  } catch (const platform::HttpsError& e) {
    EXPECT_EQ(e.cause(), HttpsCause::kOs);
    EXPECT_EQ(e.error_number(), ECONNREFUSED);
  }
}

}  // namespace
