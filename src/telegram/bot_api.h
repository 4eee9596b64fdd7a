#pragma once
// One Telegram Bot API method call: the values as a JSON object over HTTPS POST, the method's
// result back, or a coded failure.
#include <memory>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/json_fwd.h"

namespace core {
class Event;
}
namespace platform {
class HttpsClient;
}

namespace telegram {

// What the bot worker needs of the Bot API. `call` is safe from several threads at once.
class BotApiClient {
 public:
  virtual ~BotApiClient() = default;
  // The method's "result" (null when the answer has none). Throws TelegramError ("http_<n>",
  // "network_error"), CallAborted when `abort` is set before or during the call, and
  // BadAnswerError for a well-formed answer of the wrong shape.
  virtual core::Json call(std::string_view method, const core::Json& values, core::Event* abort) = 0;
};

// The call ended because its abort event was set: the caller is stopping.
class CallAborted : public core::CodedError {
 public:
  CallAborted() : core::CodedError("call_aborted") {}
};

// A JSON answer of the wrong shape (not an object, "parameters" not an object, an unreadable
// "retry_after"). Not a TelegramError: the worker treats it as an unexpected failure.
class BadAnswerError : public core::CodedError {
 public:
  explicit BadAnswerError(const std::string& what) : core::CodedError("bad_answer", what) {}
};

// The service's base address for bot requests; the token and "/<method>" follow it.
inline constexpr std::string_view kProductionApiBase = "https://api.telegram.org/bot";

class BotAPI final : public BotApiClient {
 public:
  // `base_url` must start with "https://" (std::invalid_argument otherwise). `timeout` bounds
  // connecting and each wait for data. No network activity here.
  BotAPI(std::string token, std::string base_url, std::shared_ptr<platform::HttpsClient> client, double timeout = 15.0);

  core::Json call(std::string_view method, const core::Json& values, core::Event* abort) override;

 private:
  std::string token_;
  std::string base_url_;
  std::shared_ptr<platform::HttpsClient> client_;
  double timeout_;
};

}  // namespace telegram
