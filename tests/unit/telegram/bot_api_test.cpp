#include "telegram/bot_api.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/json.h"
#include "core/log.h"
#include "core/threads.h"
#include "support/fake_https_client.h"
#include "telegram/telegram_error.h"
#include "telegram/token_redaction.h"

namespace {

using core::Json;
using platform::HttpsCause;
using test_support::FakeHttpsClient;
using test_support::FakeHttpsResponse;

const std::string kToken = "123456:ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghi";
const std::string kBase = "https://127.0.0.1:8443/bot";

struct Outcome {
  std::string kind;  // "result", "telegram", "bad_answer", "aborted"
  std::string detail;
};

Outcome outcome_of(telegram::BotAPI& api, core::Event* abort = nullptr) {
  try {
    return {"result", api.call("getMe", Json::object(), abort).dump()};
  } catch (const telegram::TelegramError& error) {
    EXPECT_EQ(std::string(error.what()), error.code());  // never the address, which holds the token
    return {"telegram", error.code() + "/" + std::to_string(error.retry_after())};
  } catch (const telegram::BadAnswerError& error) {
    EXPECT_EQ(std::string(error.what()).find(kToken), std::string::npos);
    return {"bad_answer", ""};
  } catch (const telegram::CallAborted&) {
    return {"aborted", ""};
  }
}

class BotApiTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeHttpsClient> client = std::make_shared<FakeHttpsClient>();
  telegram::BotAPI api{kToken, kBase, client};
};

TEST_F(BotApiTest, AnswersBecomeResultsOrCodedFailures) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    Outcome expected;
  };
  const Case cases[] = {
      {"result", 200, R"({"ok": true, "result": {"username": "qf_bot"}})", {"result", R"({"username":"qf_bot"})"}},
      {"ok without result", 200, R"({"ok": true})", {"result", "null"}},
      {"ok false with code",
       200,
       R"({"ok": false, "error_code": 400, "parameters": {"retry_after": 9}})",
       {"telegram", "http_400/0"}},
      {"ok missing, no code", 200, R"({"result": 1})", {"telegram", "http_0/0"}},
      {"ok zero", 200, R"({"ok": 0, "error_code": 403})", {"telegram", "http_403/0"}},
      {"code with a fraction", 200, R"({"ok": false, "error_code": 400.5})", {"telegram", "http_400.5/0"}},
      {"code as a float", 200, R"({"ok": false, "error_code": 429.0})", {"telegram", "http_429.0/0"}},
      {"code as a text", 200, R"({"ok": false, "error_code": "abc"})", {"telegram", "http_abc/0"}},
      {"code null", 200, R"({"ok": false, "error_code": null})", {"telegram", "http_null/0"}},
      {"success not JSON", 200, "<html>", {"telegram", "network_error/0"}},
      {"success not an object", 200, "[1]", {"bad_answer", ""}},
      {"429 capped", 429, R"({"ok": false, "parameters": {"retry_after": 120}})", {"telegram", "http_429/30"}},
      {"429 seven", 429, R"({"parameters": {"retry_after": 7}})", {"telegram", "http_429/7"}},
      {"429 fraction dropped", 429, R"({"parameters": {"retry_after": 7.9}})", {"telegram", "http_429/7"}},
      {"429 text number", 429, R"({"parameters": {"retry_after": " 7 "}})", {"telegram", "http_429/7"}},
      {"429 text not a number", 429, R"({"parameters": {"retry_after": "abc"}})", {"bad_answer", ""}},
      {"429 NaN", 429, R"({"parameters": {"retry_after": NaN}})", {"bad_answer", ""}},
      {"429 text inf", 429, R"({"parameters": {"retry_after": "inf"}})", {"bad_answer", ""}},
      {"429 bool", 429, R"({"parameters": {"retry_after": true}})", {"bad_answer", ""}},
      {"parameters not an object", 429, R"({"parameters": 5})", {"bad_answer", ""}},
      {"error body not an object", 400, "[]", {"bad_answer", ""}},
      {"409 not JSON", 409, "Conflict", {"telegram", "http_409/0"}},
      {"redirect not followed", 302, "", {"telegram", "http_302/0"}},
      {"500 without parameters", 500, R"({"ok": false})", {"telegram", "http_500/0"}},
  };
  for (const auto& c : cases) {
    client->then_respond(c.status, c.body);
    const Outcome got = outcome_of(api);
    EXPECT_EQ(got.kind, c.expected.kind) << c.name;
    EXPECT_EQ(got.detail, c.expected.detail) << c.name;
  }
}

TEST_F(BotApiTest, TransportFailuresAreNetworkErrorsAndAnAbortIsNot) {
  for (HttpsCause cause : {HttpsCause::kTimeout, HttpsCause::kCertificate, HttpsCause::kOs, HttpsCause::kDropped,
                           HttpsCause::kMalformed, HttpsCause::kRefused, HttpsCause::kOther}) {
    client->then_fail(cause);
    EXPECT_EQ(outcome_of(api).detail, "network_error/0");
  }
  // A transport whose failure text names the address: none of it reaches the caller.
  client->then([](const platform::HttpsRequest& request) -> std::unique_ptr<platform::HttpsResponse> {
    throw platform::HttpsError(HttpsCause::kOther, "could not reach " + request.url);
  });
  EXPECT_EQ(outcome_of(api).detail, "network_error/0");
  // A body cut short.
  client->then([](const platform::HttpsRequest& request) {
    auto response = std::make_unique<FakeHttpsResponse>(200, R"({"ok": true, "result": 1})");
    response->fail_after = 5;
    return response;
  });
  EXPECT_EQ(outcome_of(api).detail, "network_error/0");

  client->then_fail(HttpsCause::kAborted);
  EXPECT_EQ(outcome_of(api).kind, "aborted");

  // An abort seen before the call sends nothing.
  core::Event abort;
  abort.set();
  const auto sent = client->requests().size();
  EXPECT_EQ(outcome_of(api, &abort).kind, "aborted");
  EXPECT_EQ(client->requests().size(), sent);
}

TEST_F(BotApiTest, ReadsAtMostOneMebibyteOfSuccessAndThirtyTwoKibibytesOfError) {
  std::size_t read_success = 0;
  client->then([&](const platform::HttpsRequest&) {
    // 2 MiB of a valid answer: cut at 1 MiB it no longer parses.
    std::string body = R"({"ok": true, "result": ")" + std::string(2 << 20, 'a') + "\"}";
    // Counts the bytes handed out.
    struct Counting final : platform::HttpsResponse {
      Counting(std::string b, std::size_t& n) : inner(200, std::move(b)), n_(n) {}
      int status() const override { return inner.status(); }
      std::string url() const override { return inner.url(); }
      std::string header(std::string_view name, std::string_view fallback) const override {
        return inner.header(name, fallback);
      }
      std::string read(std::size_t max) override {
        auto block = inner.read(max);
        n_ += block.size();
        return block;
      }
      void close() override { inner.close(); }
      FakeHttpsResponse inner;
      std::size_t& n_;
    };
    return std::make_unique<Counting>(std::move(body), read_success);
  });
  EXPECT_EQ(outcome_of(api).detail, "network_error/0");
  EXPECT_EQ(read_success, 1u << 20);

  // An error body whose parameters lie past 32 KiB is read as far as the limit: not JSON -> {}.
  client->then_respond(429, R"({"pad": ")" + std::string(40 << 10, 'x') + R"(", "parameters": {"retry_after": 9}})");
  EXPECT_EQ(outcome_of(api).detail, "http_429/0");
}

TEST_F(BotApiTest, PostsAsciiJsonToTheTokenAddress) {
  client->then_respond(200, R"({"ok": true})");
  client->then_respond(200, R"({"ok": true})");
  api.call("getWebhookInfo", Json(), nullptr);
  api.call("sendMessage", Json{{"chat_id", 42}, {"text", "Улов 🎣"}}, nullptr);

  const auto requests = client->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].url, kBase + kToken + "/getWebhookInfo");
  EXPECT_EQ(requests[0].body, "{}");
  EXPECT_FALSE(requests[0].follow_redirects);
  EXPECT_DOUBLE_EQ(requests[0].timeout_seconds, 15.0);
  const std::vector<std::pair<std::string, std::string>> headers = {{"Content-Type", "application/json"},
                                                                    {"User-Agent", "QUORVA-FISH/0.18.4"}};
  EXPECT_EQ(requests[0].headers, headers);
  EXPECT_EQ(requests[1].body, R"({"chat_id": 42, "text": "\u0423\u043b\u043e\u0432 \ud83c\udfa3"})");
}

TEST(BotApiConstruction, RefusesABaseThatIsNotHttps) {
  auto client = std::make_shared<FakeHttpsClient>();
  EXPECT_THROW(telegram::BotAPI(kToken, "http://api.example/bot", client), std::invalid_argument);
}

TEST(TokenRedaction, MasksEveryTokenShapedRunInFormatArgumentsAndTrace) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"https://host/bot" + kToken + "/getMe", "https://host/bot<bot-token>/getMe"},
      {kToken + " and " + kToken, "<bot-token> and <bot-token>"},
      {"99999999999999999999:" + std::string(30, 'x'), "<bot-token>"},  // longer than a token: still masked
      {"1234:" + std::string(30, 'x'), "1234:" + std::string(30, 'x')},
      {"12345:" + std::string(24, 'x'), "12345:" + std::string(24, 'x')},
      {"time 12:30:45", "time 12:30:45"},
  };
  for (const auto& c : cases) EXPECT_EQ(telegram::redact_bot_token_text(c.in), c.out);

  core::Logger logger("telegram-test");
  auto sink = std::make_shared<core::MemorySink>();
  logger.add_sink(sink);
  logger.add_filter(telegram::redact_bot_tokens);
  logger.log(core::LogLevel::error, "call " + kToken + " failed: %s %d", {"bot" + kToken, 3LL}, "at " + kToken);
  const auto records = sink->records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message(), "call <bot-token> failed: bot<bot-token> 3");
  EXPECT_EQ(records[0].trace, "at <bot-token>");
}

}  // namespace
