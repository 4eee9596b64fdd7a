#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/pyjson.h"
#include "platform/https_client.h"
#include "support/loopback_https/fake_bot_api.h"
#include "telegram/bot_api.h"
#include "telegram/bot_worker.h"
#include "telegram/local_telegram.h"
#include "telegram/telegram_error.h"
#include "unit/app/settings_test_env.h"

namespace {

using core::Json;
using test_support::FakeBotApi;
using Fault = FakeBotApi::Fault;
using Clock = std::chrono::steady_clock;

const std::string kToken = "123456:ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghi";
constexpr long long kOwner = 42;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

bool eventually(const std::function<bool()>& condition, double seconds) {
  const auto start = Clock::now();
  while (!condition()) {
    if (seconds_since(start) > seconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The platform HTTPS client trusting the run-time test CA, as the program's client trusts the
// system's store.
struct Trust {
  qf_test::SettingsEnv env;
  std::shared_ptr<platform::HttpsClient> https =
      platform::make_https_client(test_support::test_certificates().write_ca_file(env.root()));
};

// How one call ended: "ok <result>", "<code>/<retry_after>", "bad_answer" or "aborted".
std::string outcome(telegram::BotApiClient& api, const std::string& method, const Json& values = Json::object(),
                    core::Event* abort = nullptr) {
  try {
    return "ok " + core::dumps(api.call(method, values, abort));
  } catch (const telegram::TelegramError& e) {
    return e.code() + "/" + std::to_string(e.retry_after());
  } catch (const telegram::BadAnswerError&) {
    return "bad_answer";
  } catch (const telegram::CallAborted&) {
    return "aborted";
  }
}

enum class Server { kTrusted, kForeignCa, kWrongHost, kClosed };

struct Case {
  const char* name;
  Server server;
  std::optional<Fault> fault;
  std::string expected;
};

std::string big_success() { return R"({"ok":true,"result":")" + std::string(2 * 1024 * 1024, 'a') + R"("})"; }
std::string big_error() {
  return R"({"ok":false,"error_code":500,"description":")" + std::string(40 * 1024, 'e') + R"("})";
}

TEST(TelegramLoopback, BotApiAnswersAndFailuresOverHttps) {
  Trust trust;
  const std::vector<Case> cases = {
      {"plain answer", Server::kTrusted, std::nullopt,
       R"(ok {"id": 1, "is_bot": true, "first_name": "Fake", "username": "qf_fake_bot"})"},
      {"429 asks 120 s", Server::kTrusted, Fault::error(429, "Too Many Requests", 120), "http_429/30"},
      {"429 asks 7 s", Server::kTrusted, Fault::error(429, "Too Many Requests", 7), "http_429/7"},
      {"429 asks \"7\"", Server::kTrusted, Fault::error(429, "Too Many Requests", "7"), "http_429/7"},
      {"429 asks \"abc\"", Server::kTrusted, Fault::error(429, "Too Many Requests", "abc"), "bad_answer"},
      {"409 as text", Server::kTrusted, Fault::raw(409, "Conflict"), "http_409/0"},
      {"ok false with 400", Server::kTrusted, Fault::raw(200, R"({"ok":false,"error_code":400})"), "http_400/0"},
      {"ok without result", Server::kTrusted, Fault::raw(200, R"({"ok":true})"), "ok null"},
      {"redirect not followed", Server::kTrusted, Fault::raw(302, "{}"), "http_302/0"},
      {"non-object answer", Server::kTrusted, Fault::raw(200, "[1]"), "bad_answer"},
      {"malformed answer", Server::kTrusted, Fault::raw(200, "{\"ok\":tr"), "network_error/0"},
      {"2 MiB success", Server::kTrusted, Fault::raw(200, big_success()), "network_error/0"},
      {"40 KiB error", Server::kTrusted, Fault::raw(500, big_error()), "http_500/0"},
      {"slow answer", Server::kTrusted, Fault::delayed(1.0), "network_error/0"},
      {"dropped connection", Server::kTrusted, Fault::dropped_after(10), "network_error/0"},
      {"foreign CA", Server::kForeignCa, std::nullopt, "network_error/0"},
      {"wrong host", Server::kWrongHost, std::nullopt, "network_error/0"},
      {"refused connection", Server::kClosed, std::nullopt, "network_error/0"},
  };
  const auto& certificates = test_support::test_certificates();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto& identity = c.server == Server::kForeignCa   ? certificates.foreign_server()
                           : c.server == Server::kWrongHost ? certificates.wrong_host_server()
                                                            : certificates.server();
    auto fake = std::make_unique<FakeBotApi>(kToken, identity);
    if (c.fault) fake->fail_next("getMe", *c.fault);
    const std::string base = fake->base_url();
    if (c.server == Server::kClosed) fake.reset();
    telegram::BotAPI api(kToken, base, trust.https, 0.3);
    const auto start = Clock::now();
    EXPECT_EQ(outcome(api, "getMe"), c.expected);
    EXPECT_LT(seconds_since(start), 2.0);
  }
}

TEST(TelegramLoopback, RequestsCarryTheTokenPathHeadersAndAsciiJson) {
  Trust trust;
  FakeBotApi fake(kToken);
  telegram::BotAPI api(kToken, fake.base_url(), trust.https);
  ASSERT_EQ(outcome(api, "getWebhookInfo"),
            R"(ok {"url": "", "has_custom_certificate": false, "pending_update_count": 0})");
  ASSERT_EQ(outcome(api, "sendMessage", Json{{"chat_id", kOwner}, {"text", "Привет 🎣"}}).substr(0, 2), "ok");
  const auto calls = fake.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].path, "/bot" + kToken + "/getWebhookInfo");
  EXPECT_EQ(calls[0].body, "{}");
  EXPECT_EQ(calls[0].header("Content-Type"), "application/json");
  EXPECT_EQ(calls[0].header("User-Agent"), "QUORVA-FISH/0.18.4");
  EXPECT_EQ(calls[1].body, R"({"chat_id": 42, "text": "\u041f\u0440\u0438\u0432\u0435\u0442 \ud83c\udfa3"})");
  ASSERT_EQ(fake.sent().size(), 1u);
  EXPECT_EQ(fake.sent()[0].text, "Привет 🎣");
}

TEST(TelegramLoopback, AnAbortEndsAHeldPollPromptly) {
  Trust trust;
  FakeBotApi fake(kToken);
  telegram::BotAPI api(kToken, fake.base_url(), trust.https);
  core::Event abort;
  std::thread stopper([&] {
    eventually([&] { return fake.polls_held() == 1; }, 5.0);
    abort.set();
  });
  const auto start = Clock::now();
  EXPECT_EQ(outcome(api, "getUpdates", Json{{"offset", 0}, {"timeout", 5}}, &abort), "aborted");
  EXPECT_LT(seconds_since(start), 2.0);
  stopper.join();
}

// The bot's owner over real HTTPS: a worker per configuration, each on the fake.
struct BotOnFake {
  Trust trust;
  FakeBotApi fake{kToken};
  std::mutex lock;
  std::vector<std::string> events;
  std::optional<telegram::LocalTelegram> bot;

  BotOnFake() {
    fake.set_poll_hold(5.0);
    bot.emplace(
        [this](const std::string& name, Json values) {
          std::lock_guard guard(lock);
          events.push_back(name + " " + core::dumps(values));
        },
        false,
        [this](const std::string& token) {
          return std::make_shared<telegram::BotAPI>(token, fake.base_url(), trust.https, 1.0);
        },
        telegram::BotRuntime::real());
  }
  void enable() {
    bot->configure(
        Json{{"token", kToken}, {"owner_id", std::to_string(kOwner)}, {"enabled", true}, {"language", "en"}});
  }
};

TEST(TelegramLoopback, CloseDuringAHeldPollEndsTheWorkerAndDestructionJoinsIt) {
  BotOnFake loop;
  loop.enable();
  // Greeted, then long-polling: the fake holds the poll for up to 5 s.
  ASSERT_TRUE(loop.fake.wait_for_sent(1, 10.0));
  ASSERT_TRUE(eventually([&] { return loop.fake.polls_held() == 1; }, 5.0));
  const auto worker = loop.bot->worker();

  auto start = Clock::now();
  loop.bot->close();
  EXPECT_LT(seconds_since(start), 0.5);
  EXPECT_TRUE(eventually([&] { return worker->finished(); }, 1.0));
  start = Clock::now();
  loop.bot.reset();
  EXPECT_LT(seconds_since(start), 1.0);
  // The poll was cut off by the client: the fake is still holding it.
  EXPECT_EQ(loop.fake.polls_held(), 1);
}

}  // namespace
