#include "telegram/bot_api.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "core/json.h"
#include "core/pyjson.h"
#include "core/text.h"
#include "core/threads.h"
#include "core/version.h"
#include "platform/https_client.h"
#include "telegram/telegram_error.h"

namespace telegram {
namespace {

constexpr std::size_t kSuccessBodyLimit = 1048576;
constexpr std::size_t kErrorBodyLimit = 32768;
constexpr int kRetryAfterCap = 30;

const std::string& user_agent() {
  static const std::string text = std::string("QUORVA-FISH/") + core::kVersion;
  return text;
}

bool aborted(const platform::HttpsError& error) { return error.cause() == platform::HttpsCause::kAborted; }

// At most `limit` bytes of the body; reading stops there.
std::string read_body(platform::HttpsResponse& response, std::size_t limit) {
  std::string body;
  while (body.size() < limit) {
    std::string block = response.read(limit - body.size());
    if (block.empty()) break;
    body += block;
  }
  response.close();
  return body;
}

// A text that reads as a finite number, as Python's float() reads one.
bool read_number_text(const std::string& text, double& out) {
  const std::string trimmed = core::strip_py(text);
  if (trimmed.empty()) return false;
  char* end = nullptr;
  out = std::strtod(trimmed.c_str(), &end);
  if (end != trimmed.c_str() + trimmed.size()) return false;
  // strtod also reads hexadecimal forms, which Python's float() refuses.
  if (trimmed.find_first_of("xX") != std::string::npos) return false;
  return std::isfinite(out);
}

// parameters.retry_after in whole seconds (fraction dropped), at most 30; 0 when absent.
int retry_after_of(const core::Json& body) {
  const core::Json* parameters = core::json_find(body, "parameters");
  if (parameters == nullptr) return 0;
  if (!parameters->is_object()) throw BadAnswerError("parameters is not an object");
  const core::Json* value = core::json_find(*parameters, "retry_after");
  if (value == nullptr) return 0;
  double seconds = 0.0;
  if (value->is_number_integer() && !value->is_number_unsigned()) {
    const long long whole = value->get<long long>();
    return whole > kRetryAfterCap ? kRetryAfterCap : (whole < 0 ? 0 : static_cast<int>(whole));
  }
  if (value->is_number()) {
    seconds = value->get<double>();
    if (!std::isfinite(seconds)) throw BadAnswerError("retry_after is not finite");
  } else if (!value->is_string() || !read_number_text(value->get_ref<const std::string&>(), seconds)) {
    throw BadAnswerError("retry_after is not a number");
  }
  seconds = std::trunc(seconds);
  if (seconds > kRetryAfterCap) return kRetryAfterCap;
  return seconds < 0 ? 0 : static_cast<int>(seconds);
}

// The "error_code" of a failure body as it stands: a text as it is, any other value as its JSON
// text (an integer in decimal, 400.5 as "400.5"); "0" when absent.
std::string error_code_of(const core::Json& body) {
  const core::Json* code = core::json_find(body, "error_code");
  if (code == nullptr) return "0";
  return code->is_string() ? code->get<std::string>() : core::dumps(*code);
}

[[noreturn]] void fail_with_status(const platform::HttpStatusError& status_error) {
  core::Json body = core::Json::object();
  try {
    body = core::loads(read_body(status_error.response(), kErrorBodyLimit));
  } catch (const platform::HttpsError& error) {
    if (aborted(error)) throw CallAborted();
  } catch (const std::system_error&) {
  } catch (const core::JsonDecodeError&) {}
  if (!body.is_object()) throw BadAnswerError("error body is not an object");
  throw TelegramError("http_" + std::to_string(status_error.status()), retry_after_of(body));
}

}  // namespace

BotAPI::BotAPI(std::string token, std::string base_url, std::shared_ptr<platform::HttpsClient> client, double timeout)
    : token_(std::move(token)), base_url_(std::move(base_url)), client_(std::move(client)), timeout_(timeout) {
  if (base_url_.rfind("https://", 0) != 0) throw std::invalid_argument("the Bot API base must be an https address");
  if (!client_) throw std::invalid_argument("the Bot API needs an HTTPS client");
}

core::Json BotAPI::call(std::string_view method, const core::Json& values, core::Event* abort) {
  if (abort != nullptr && abort->is_set()) throw CallAborted();
  platform::HttpsRequest request;
  request.method = "POST";
  request.url = base_url_ + token_ + "/" + std::string(method);
  request.headers = {{"Content-Type", "application/json"}, {"User-Agent", user_agent()}};
  request.body = values.is_null() || values.empty() ? std::string("{}") : core::dumps(values);
  request.timeout_seconds = timeout_;
  request.follow_redirects = false;
  request.abort = abort;

  std::string text;
  try {
    auto response = client_->open(request);
    text = read_body(*response, kSuccessBodyLimit);
  } catch (const platform::HttpStatusError& status_error) {
    fail_with_status(status_error);
  } catch (const platform::HttpsError& error) {
    if (aborted(error)) throw CallAborted();
    throw TelegramError("network_error");
  } catch (const std::system_error&) {
    throw TelegramError("network_error");
  }

  core::Json body;
  try {
    body = core::loads(text);
  } catch (const core::JsonDecodeError&) {
    throw TelegramError("network_error");
  }
  if (!body.is_object()) throw BadAnswerError("answer is not an object");
  if (!core::json_truthy(body.value("ok", core::Json()))) throw TelegramError("http_" + error_code_of(body));
  const core::Json* result = core::json_find(body, "result");
  return result != nullptr ? *result : core::Json();
}

}  // namespace telegram
