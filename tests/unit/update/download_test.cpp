#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "platform/files.h"
#include "support/signed_offers.h"
#include "unit/update/update_test_env.h"
#include "update/update_error.h"

namespace {

namespace fs = std::filesystem;
using platform::HttpsCause;
using test_support::FakeHttpsResponse;

constexpr std::size_t kSize = 600000;  // two whole read blocks and a part

struct DownloadRig : qf_test::TransportRig {
  std::string file = test_support::program_bytes(kSize);
  core::Json payload = test_support::OfferSigner::payload("https://x.invalid/f.bin", file);
  std::vector<update::Progress> reports;
  std::function<void(const update::Progress&)> on_report;

  fs::path target() const { return env.updates_folder() / (payload["sha256"].get<std::string>() + ".exe"); }
  fs::path partial() const { return env.updates_folder() / (payload["sha256"].get<std::string>() + ".part"); }
  void put_partial(const std::string& bytes) const { qf_test::SettingsEnv::put(partial(), bytes); }

  fs::path run() {
    return transport.download(payload, env.updates_folder(), [this](const update::Progress& p) {
      reports.push_back(p);
      if (on_report) on_report(p);
    });
  }
  std::string run_code() {
    try {
      run();
    } catch (const core::CodedError& e) {
      return e.code();
    } catch (const std::system_error& e) {
      return "os:" + std::to_string(e.code().value());
    } catch (const std::invalid_argument&) {
      return "value";
    }
    return "ok";
  }
  // Answers the next request with the whole file (200) or the rest from its Range (206).
  void then_serve(std::size_t fail_after = 0, std::string body = {}) {
    const std::string served = body.empty() ? file : body;
    client.then([served, fail_after](const platform::HttpsRequest& request) {
      std::size_t start = 0;
      std::vector<std::pair<std::string, std::string>> headers;
      for (const auto& [name, value] : request.headers)
        if (name == "Range") start = std::stoull(value.substr(6));
      int status = 200;
      if (start > 0) {
        status = 206;
        headers.emplace_back("Content-Range", "bytes " + std::to_string(start) + "-" +
                                                  std::to_string(served.size() - 1) + "/" +
                                                  std::to_string(served.size()));
      }
      headers.emplace_back("Content-Length", std::to_string(served.size() - start));
      auto response = std::make_unique<FakeHttpsResponse>(status, served.substr(start), headers, request.url);
      if (fail_after) response->fail_after = fail_after;
      return response;
    });
  }
  std::string range_of(std::size_t request) const {
    for (const auto& [name, value] : client.requests().at(request).headers)
      if (name == "Range") return value;
    return "";
  }
};

std::string read(const fs::path& path) { return platform::read_file(path); }

TEST(UpdateDownload, FreshDownloadIsVerifiedAndNamedByItsHash) {
  DownloadRig rig;
  rig.then_serve();
  EXPECT_EQ(rig.run(), rig.target());
  EXPECT_EQ(read(rig.target()), rig.file);
  EXPECT_FALSE(fs::exists(rig.partial()));
  EXPECT_EQ(rig.range_of(0), "");
  EXPECT_EQ(rig.client.requests()[0].timeout_seconds, 90.0);
  EXPECT_EQ(core::dumps(rig.env.records("request").at(0)),
            R"({"event": "request", "attempt": 1, "offset": 0, "total": 600000})");
  EXPECT_EQ(core::dumps(rig.env.records("download_verified").at(0)),
            R"({"event": "download_verified", "bytes": 600000})");
  ASSERT_EQ(rig.reports.size(), 2u);  // the clock stands still: only the first block and "verify"
  EXPECT_EQ(rig.reports[0].stage, "download");
  EXPECT_EQ(rig.reports[0].received, 262144);
  EXPECT_EQ(rig.reports[1].stage, "verify");
  EXPECT_EQ(rig.reports[1].received, 600000);
}

// A response whose every read takes 0.15 s on the fake clock.
class SlowReads final : public platform::HttpsResponse {
 public:
  SlowReads(std::unique_ptr<platform::HttpsResponse> inner, core::FakeClock& clock)
      : inner_(std::move(inner)), clock_(clock) {}
  int status() const override { return inner_->status(); }
  std::string url() const override { return inner_->url(); }
  std::string header(std::string_view name, std::string_view fallback) const override {
    return inner_->header(name, fallback);
  }
  std::string read(std::size_t n) override {
    clock_.advance(0.15);
    return inner_->read(n);
  }
  void close() override { inner_->close(); }

 private:
  std::unique_ptr<platform::HttpsResponse> inner_;
  core::FakeClock& clock_;
};

TEST(UpdateDownload, ProgressIsSpacedByMoreThanAFifthOfASecond) {
  DownloadRig rig;
  rig.file = test_support::program_bytes(262144 * 6);
  rig.payload = test_support::OfferSigner::payload("https://x.invalid/f.bin", rig.file);
  rig.client.then([&](const platform::HttpsRequest& request) {
    return std::make_unique<SlowReads>(
        std::make_unique<FakeHttpsResponse>(200, rig.file, std::vector<std::pair<std::string, std::string>>{},
                                            request.url),
        rig.clock);
  });
  rig.run();
  std::vector<std::int64_t> received;
  for (const auto& p : rig.reports)
    if (p.stage == "download") received.push_back(p.received);
  EXPECT_EQ(received, (std::vector<std::int64_t>{262144, 262144 * 3, 262144 * 5}));
}

TEST(UpdateDownload, AVerifiedTargetIsReusedWithoutARequestEvenWhenCancelled) {
  DownloadRig rig;
  qf_test::SettingsEnv::put(rig.target(), rig.file);
  rig.cancel->set();
  EXPECT_EQ(rig.run(), rig.target());
  EXPECT_TRUE(rig.client.requests().empty());
  ASSERT_EQ(rig.reports.size(), 1u);
  EXPECT_EQ(rig.reports[0].received, rig.reports[0].total);
  EXPECT_EQ(rig.env.records("cache_verified").size(), 1u);
}

TEST(UpdateDownload, ResumeAndRestartRules) {
  const std::string file = test_support::program_bytes(kSize);
  struct Case {
    const char* name;
    std::string partial;        // "" = none
    bool server_ignores_range;  // answers 200 with the whole file
    std::string expected_range;
    std::size_t requests;
  };
  const Case cases[] = {
      {"a partial file is resumed", file.substr(0, 1000), false, "bytes=1000-", 1},
      {"a 200 answer rewrites it", file.substr(0, 1000), true, "bytes=1000-", 1},
      {"a longer file is fetched whole", file + "xx", false, "", 1},
      {"a whole file that does not verify is fetched again", std::string(kSize, 'z'), false, "", 1},
      {"a whole verified file is committed without a request", file, false, "", 0},
  };
  for (const auto& c : cases) {
    DownloadRig rig;
    if (!c.partial.empty()) rig.put_partial(c.partial);
    if (c.server_ignores_range) {
      rig.client.then([&](const platform::HttpsRequest& r) {
        return std::make_unique<FakeHttpsResponse>(
            200, file, std::vector<std::pair<std::string, std::string>>{{"Content-Length", std::to_string(kSize)}},
            r.url);
      });
    } else {
      rig.then_serve();
    }
    EXPECT_EQ(rig.run(), rig.target()) << c.name;
    EXPECT_EQ(read(rig.target()), file) << c.name;
    ASSERT_EQ(rig.client.requests().size(), c.requests) << c.name;
    if (c.requests) {
      EXPECT_EQ(rig.range_of(0), c.expected_range) << c.name;
    }
    EXPECT_EQ(rig.env.records("download_verified").size(), c.requests) << c.name;
  }
}

TEST(UpdateDownload, FailuresOfOneTry) {
  const std::string file = test_support::program_bytes(kSize);
  const std::string half = file.substr(0, 1000);
  using Headers = std::vector<std::pair<std::string, std::string>>;
  auto answer = [](int status, std::string body, Headers headers, std::string url = {}) {
    return [=](const platform::HttpsRequest& r) {
      return std::make_unique<FakeHttpsResponse>(status, body, headers, url.empty() ? r.url : url);
    };
  };
  struct Case {
    const char* name;
    std::string partial;
    test_support::FakeHttpsClient::Handler answer;
    std::string code;
    std::size_t requests;       // 1: not retried
    std::string partial_after;  // "-": deleted
  };
  const std::string rest = file.substr(1000);
  const Case cases[] = {
      {"final address in clear", "", answer(200, file, {}, "http://x.invalid/f.bin"), "invalid_update", 1, "-"},
      {"Content-Range of another start", half, answer(206, rest, {{"Content-Range", "bytes 0-599999/600000"}}),
       "invalid_update_range", 1, half},
      {"Content-Range with an unknown length", half, answer(206, rest, {{"Content-Range", "bytes 1000-599999/*"}}),
       "invalid_update_range", 1, half},
      {"206 without Content-Range", half, answer(206, rest, {}), "invalid_update_range", 1, half},
      {"another success status", half, answer(203, file, {}), "invalid_update_response", 1, half},
      {"declared length too short", half, answer(200, file, {{"Content-Length", "599999"}}), "invalid_update_size", 1,
       half},
      {"declared length not a number", half, answer(200, file, {{"Content-Length", "6e5"}}), "value", 1, half},
      {"overlong body", "", answer(200, file + std::string(300000, 'x'), {}), "invalid_update_size", 1,
       file.substr(0, 524288)},
      {"HTTP 404", half, answer(404, "", {}), "http_status", 1, half},
  };
  for (const auto& c : cases) {
    DownloadRig rig;
    if (!c.partial.empty()) rig.put_partial(c.partial);
    rig.client.then(c.answer);
    EXPECT_EQ(rig.run_code(), c.code) << c.name;
    EXPECT_EQ(rig.client.requests().size(), c.requests) << c.name;
    if (c.partial_after == "-") {
      EXPECT_FALSE(fs::exists(rig.partial())) << c.name;
    } else {
      EXPECT_EQ(read(rig.partial()), c.partial_after) << c.name;
    }
    const auto transfers = rig.env.records("error").size();
    EXPECT_EQ(transfers, c.code == "value" ? 1u : 2u)
        << c.name;  // "transfer" (when retry handling applies) and "download"
  }
}

TEST(UpdateDownload, ADroppedConnectionIsResumedFromTheBytesOnDisk) {
  DownloadRig rig;
  rig.then_serve(kSize / 2);
  rig.then_serve();
  EXPECT_EQ(rig.run(), rig.target());
  EXPECT_EQ(read(rig.target()), rig.file);
  EXPECT_EQ(rig.waits, (std::vector<double>{1}));
  EXPECT_EQ(rig.range_of(1), "bytes=262144-");
  const auto errors = rig.env.records("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]["stage"], "transfer");
  EXPECT_EQ(errors[0]["code"], "network_error");
  const auto retry = std::find_if(rig.reports.begin(), rig.reports.end(), [](auto& p) { return p.stage == "retry"; });
  ASSERT_NE(retry, rig.reports.end());
  EXPECT_EQ(retry->attempt, 2);
  EXPECT_EQ(retry->received, 262144);
}

TEST(UpdateDownload, RetriedFailuresAndTheirWaits) {
  const std::string bad_hash = test_support::program_bytes(kSize, 'q');
  struct Case {
    const char* name;
    std::function<void(DownloadRig&)> script;
    std::string code;  // of the first failure
  };
  const Case cases[] = {
      {"503", [](DownloadRig& r) { r.client.then_respond(503, ""); }, "http_503"},
      {"time-out", [](DownloadRig& r) { r.client.then_fail(HttpsCause::kTimeout); }, "network_timeout"},
      {"certificate", [](DownloadRig& r) { r.client.then_fail(HttpsCause::kCertificate); }, "tls_certificate"},
      {"body ended short", [](DownloadRig& r) { r.client.then_respond(200, r.file.substr(0, 1000)); },
       "download_interrupted"},
      {"wrong hash", [&](DownloadRig& r) { r.then_serve(0, bad_hash); }, "download_integrity"},
      {"not a program", [](DownloadRig& r) { r.then_serve(0, "MZ" + r.file.substr(2)); }, "download_integrity"},
  };
  for (const auto& c : cases) {
    DownloadRig rig;
    c.script(rig);
    rig.then_serve();
    EXPECT_EQ(rig.run(), rig.target()) << c.name;
    EXPECT_EQ(rig.env.records("error").at(0)["code"], c.code) << c.name;
    EXPECT_EQ(rig.waits, (std::vector<double>{1})) << c.name;
    if (c.code == "download_integrity") {
      EXPECT_EQ(rig.range_of(1), "") << c.name;
    }
  }
}

TEST(UpdateDownload, FiveFailedTriesThenTheFailurePropagates) {
  DownloadRig rig;
  for (int i = 0; i < 5; ++i) rig.client.then_respond(503, "");
  EXPECT_EQ(rig.run_code(), "http_status");
  EXPECT_EQ(rig.waits, (std::vector<double>{1, 2, 4, 8}));
  std::vector<int> attempts;
  for (const auto& p : rig.reports) attempts.push_back(p.attempt);
  EXPECT_EQ(attempts, (std::vector<int>{2, 3, 4, 5}));
  const auto errors = rig.env.records("error");
  ASSERT_EQ(errors.size(), 6u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(errors[i]["stage"], "transfer");
  EXPECT_EQ(errors[5]["stage"], "download");
}

TEST(UpdateDownload, CancelDuringTheBodyKeepsTheBlocksForALaterCall) {
  DownloadRig rig;
  rig.on_report = [&](const update::Progress&) { rig.cancel->set(); };
  rig.then_serve();
  EXPECT_EQ(rig.run_code(), "update_cancelled");
  EXPECT_EQ(fs::file_size(rig.partial()), 262144u);
  EXPECT_TRUE(rig.waits.empty());

  DownloadRig again;  // a new transport, not cancelled
  again.file = rig.file;
  again.payload = rig.payload;
  fs::create_directories(again.partial().parent_path());
  fs::copy_file(rig.partial(), again.partial());
  again.then_serve();
  EXPECT_EQ(again.run(), again.target());
  EXPECT_EQ(again.range_of(0), "bytes=262144-");
}

TEST(UpdateDownload, ASecondDownloadIsBusy) {
  DownloadRig first;
  core::Event entered, release;
  first.client.then([&](const platform::HttpsRequest& r) {
    entered.set();
    release.wait(10);
    return std::make_unique<FakeHttpsResponse>(200, first.file, std::vector<std::pair<std::string, std::string>>{},
                                               r.url);
  });
  std::thread worker([&] { first.run(); });
  ASSERT_TRUE(entered.wait(10));
  DownloadRig second;
  EXPECT_EQ(second.run_code(), "update_busy");
  EXPECT_TRUE(second.client.requests().empty());
  release.set();
  worker.join();
  EXPECT_TRUE(fs::exists(first.target()));
}

TEST(UpdateDownload, AFullDiskIsNotRetried) {
  DownloadRig rig;
  fs::create_directories(rig.partial().parent_path());
  fs::create_symlink("/dev/full", rig.partial());
  rig.then_serve();
  EXPECT_EQ(rig.run_code(), "os:28");
  EXPECT_EQ(rig.env.records("error").at(0)["code"], "disk_full");
  EXPECT_EQ(rig.client.requests().size(), 1u);
}

// Drops CAP_DAC_OVERRIDE from the calling thread's effective set, so that root too is refused.
void drop_dac_override() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  ASSERT_EQ(syscall(SYS_capget, &header, data), 0);
  data[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
  ASSERT_EQ(syscall(SYS_capset, &header, data), 0);
}

TEST(UpdateDownload, AReadOnlyUpdatesFolderIsAPermissionFailureAndRetried) {
  DownloadRig rig;
  fs::create_directories(rig.env.updates_folder());
  fs::permissions(rig.env.updates_folder(), fs::perms::owner_read | fs::perms::owner_exec);
  for (int i = 0; i < 5; ++i) rig.then_serve();
  std::string code;
  std::thread worker([&] {
    drop_dac_override();
    code = rig.run_code();
  });
  worker.join();
  fs::permissions(rig.env.updates_folder(), fs::perms::owner_all);
  EXPECT_EQ(code, "os:13");
  EXPECT_EQ(rig.env.records("error").at(0)["code"], "file_permission");
  EXPECT_EQ(rig.client.requests().size(), 5u);
}

}  // namespace
