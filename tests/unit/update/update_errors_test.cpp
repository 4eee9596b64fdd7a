#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <regex>
#include <system_error>

#include "core/pyjson.h"
#include "platform/platform_error.h"
#include "support/fake_https_client.h"
#include "unit/update/update_test_env.h"
#include "update/audit_log.h"
#include "update/secure_update.h"
#include "update/update_error.h"
#include "update/update_errors.h"
#include "update/update_texts.h"

namespace {

using update::error_code;

template <class E>
std::exception_ptr failure(E error) {
  return std::make_exception_ptr(std::move(error));
}

TEST(UpdateErrorCode, OneCodePerKindOfFailure) {
  struct Case {
    const char* name;
    std::exception_ptr error;
    const char* code;
  };
  const Case cases[] = {
      {"own code", failure(update::UpdateError("invalid_update")), "invalid_update"},
      {"envelope code", failure(app::EnvelopeError("invalid_signature")), "invalid_signature"},
      {"HTTP status",
       failure(platform::HttpStatusError(std::make_unique<test_support::FakeHttpsResponse>(404, "gone"))), "http_404"},
      {"certificate", failure(platform::HttpsError(platform::HttpsCause::kCertificate, "x")), "tls_certificate"},
      {"time-out", failure(platform::HttpsError(platform::HttpsCause::kTimeout, "x")), "network_timeout"},
      {"open failure caused by EACCES", failure(platform::HttpsError(platform::HttpsCause::kOs, "x", EACCES)),
       "network_error"},
      {"dropped", failure(platform::HttpsError(platform::HttpsCause::kDropped, "x")), "network_error"},
      {"file access denied", failure(std::system_error(EACCES, std::generic_category())), "file_permission"},
      {"sharing violation", failure(update::OsError(EBUSY, 32, "rename")), "file_permission"},
      {"platform access denied", failure(platform::PlatformError("spawn", "x", EPERM)), "file_permission"},
      {"disk full", failure(std::system_error(ENOSPC, std::generic_category())), "disk_full"},
      {"file not found",
       failure(std::filesystem::filesystem_error("x", std::make_error_code(std::errc::no_such_file_or_directory))),
       "network_error"},
      {"JSON value", failure(core::JsonDecodeError("bad")), "update_failed"},
      {"other coded failure", failure(core::CodedError("invalid_base64")), "update_failed"},
      {"missing key", failure(update::ConfigKeyError("update_keys")), "update_failed"},
      {"value failure", failure(std::invalid_argument("x")), "update_failed"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_code(c.error), c.code) << c.name;
}

TEST(UpdateRecordError, WritesOneExactRecordAndReturnsTheCode) {
  qf_test::UpdateEnv env;
  EXPECT_EQ(update::record_error("check", failure(platform::HttpsError(platform::HttpsCause::kTimeout, "x"))),
            "network_timeout");
  EXPECT_EQ(update::record_error("transfer", failure(std::system_error(ENOSPC, std::generic_category()))), "disk_full");
  const auto lines = env.log_lines();
  ASSERT_EQ(lines.size(), 2u);
  const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} )");
  EXPECT_TRUE(std::regex_match(lines[0].substr(0, 24), stamp)) << lines[0];
  EXPECT_EQ(
      lines[0].substr(24),
      R"({"event": "error", "stage": "check", "code": "network_timeout", "kind": "HttpsError", "winerror": null, "errno": null})");
  EXPECT_EQ(
      lines[1].substr(24),
      R"({"event": "error", "stage": "transfer", "code": "disk_full", "kind": "OSError", "winerror": null, "errno": 28})");
}

TEST(UpdateAudit, WritesRawUtf8AndRollsOverToTwoOlderFiles) {
  qf_test::UpdateEnv env;
  update::audit("note", {{"text", "З’єднання…"}, {"none", nullptr}});
  EXPECT_EQ(env.log_lines().at(0).substr(24), R"({"event": "note", "text": "З’єднання…", "none": null})");
  for (int round = 0; round < 3; ++round) {
    // Fill update.log so that the next record reaches the limit exactly.
    const std::string record_tail = R"({"event": "round", "n": 0})"
                                    "\n";
    const auto record_size = 24 + record_tail.size();
    std::filesystem::resize_file(env.log_path(), update::kAuditMaxBytes - record_size);
    update::audit("round", {{"n", round}});
    EXPECT_EQ(std::filesystem::file_size(env.log_path()), record_size) << round;
  }
  EXPECT_TRUE(std::filesystem::exists(env.log_path().string() + ".1"));
  EXPECT_TRUE(std::filesystem::exists(env.log_path().string() + ".2"));
  EXPECT_FALSE(std::filesystem::exists(env.log_path().string() + ".3"));
  EXPECT_EQ(std::filesystem::file_size(env.log_path().string() + ".1"), update::kAuditMaxBytes - 24 - 27);
}

TEST(UpdateAudit, AnUncreatableDataFolderLosesTheRecordOnly) {
  qf_test::UpdateEnv env;
  qf_test::SettingsEnv::put(env.root() / "plain-file", "x");
  test_support::ScopedEnv blocked("LOCALAPPDATA", (env.root() / "plain-file").string());
  EXPECT_NO_THROW(update::audit("note", {}));
  EXPECT_EQ(update::record_error("check", failure(update::UpdateError("update_busy"))), "update_busy");
}

TEST(UpdateRetryFile, RepeatsOnlyAccessAndSharingFailures) {
  qf_test::UpdateEnv env;
  std::vector<double> waits;
  const update::Sleep sleep = [&](double s) { waits.push_back(s); };

  int calls = 0;
  EXPECT_THROW(update::retry_file(
                   [&]() -> int {
                     ++calls;
                     throw update::OsError(EBUSY, 32, "rename");
                   },
                   "commit", sleep),
               update::OsError);
  EXPECT_EQ(calls, 6);
  EXPECT_EQ(waits, (std::vector<double>{0.25, 0.5, 0.75, 1.0, 1.25}));
  const auto retries = env.records("file_retry");
  ASSERT_EQ(retries.size(), 5u);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(core::dumps(retries[i]), R"({"event": "file_retry", "stage": "commit", "attempt": )" +
                                           std::to_string(i + 1) + R"(, "winerror": 32})");

  waits.clear();
  calls = 0;
  EXPECT_EQ(update::retry_file(
                [&] {
                  if (++calls == 1) throw update::OsError(EBUSY, 32, "rename");
                  return 7;
                },
                "helper_copy", sleep),
            7);
  EXPECT_EQ(waits, (std::vector<double>{0.25}));
  EXPECT_EQ(env.records("file_retry").back()["stage"], "helper_copy");

  waits.clear();
  calls = 0;
  EXPECT_THROW(update::retry_file(
                   [&]() -> int {
                     ++calls;
                     throw std::system_error(ENOENT, std::generic_category());
                   },
                   "commit", sleep),
               std::system_error);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(waits.empty());
  EXPECT_EQ(env.records("file_retry").size(), 6u);
}

TEST(UpdateErrorText, SentenceOrGeneralSentenceThenTheCutCode) {
  const std::string long_code(60, 'x');
  struct Case {
    std::string code;
    const char* language;
    std::string text;
  } cases[] = {
      {"update_busy", "ru", "Загрузка уже выполняется. [update_busy]"},
      {"disk_full", "uk", "Недостатньо місця на диску. Звільни місце та повтори. [disk_full]"},
      {"http_503", "ru", "Сервер или установщик вернул ошибку. Можно повторить; подробности в update.log. [http_503]"},
      {long_code, "uk",
       "Сервер або інсталятор повернув помилку. Можна повторити; подробиці в update.log. [" + long_code.substr(0, 50) +
           "]"},
  };
  for (const auto& c : cases) EXPECT_EQ(update::update_error_text(c.code, c.language), c.text) << c.code;
  for (const char* language : {"ru", "uk"}) {
    EXPECT_EQ(update::client_text::ERRORS().at(language).size(), 15u);
    EXPECT_EQ(update::client_text::PATCH_TEXT().at(language).size(), 4u);
  }
}

}  // namespace
