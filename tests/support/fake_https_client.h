#pragma once
// A scripted HTTPS client: every request is recorded and answered by the next scripted handler
// (or by `fallback`). Responses are held in memory and read in the sizes asked for; a response
// can fail a read after a number of bytes, as a dropped or stalled connection would.
#include <algorithm>
#include <cctype>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/https_client.h"

namespace test_support {

class FakeHttpsResponse final : public platform::HttpsResponse {
 public:
  FakeHttpsResponse(int status, std::string body, std::vector<std::pair<std::string, std::string>> headers = {},
                    std::string url = {})
      : status_(status), body_(std::move(body)), headers_(std::move(headers)), url_(std::move(url)) {}

  int status() const override { return status_; }
  std::string url() const override { return url_; }
  std::string header(std::string_view name, std::string_view fallback = {}) const override {
    std::optional<std::string> found;
    for (const auto& [key, value] : headers_)
      if (std::equal(key.begin(), key.end(), name.begin(), name.end(),
                     [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); }))
        found = value;
    return found ? *found : std::string(fallback);
  }
  std::string read(std::size_t max_bytes) override {
    if (closed_) return {};
    if (fail_after && offset_ >= *fail_after) throw platform::HttpsError(fail_cause, "scripted read failure");
    std::size_t limit = body_.size();
    if (fail_after) limit = std::min(limit, *fail_after);
    const std::size_t n = std::min(max_bytes, limit - offset_);
    if (n == 0 && fail_after && *fail_after < body_.size())
      throw platform::HttpsError(fail_cause, "scripted read failure");
    std::string out = body_.substr(offset_, n);
    offset_ += n;
    return out;
  }
  void close() override { closed_ = true; }

  // The read that reaches this many bytes of the body fails with `fail_cause`.
  std::optional<std::size_t> fail_after;
  platform::HttpsCause fail_cause = platform::HttpsCause::kDropped;

 private:
  int status_;
  std::string body_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::string url_;
  std::size_t offset_ = 0;
  bool closed_ = false;
};

class FakeHttpsClient final : public platform::HttpsClient {
 public:
  using Handler = std::function<std::unique_ptr<platform::HttpsResponse>(const platform::HttpsRequest&)>;

  std::unique_ptr<platform::HttpsResponse> open(const platform::HttpsRequest& request) override {
    Handler handler;
    {
      std::lock_guard lock(lock_);
      requests_.push_back(request);
      if (!script_.empty()) {
        handler = std::move(script_.front());
        script_.pop_front();
      } else {
        handler = fallback;
      }
    }
    if (!handler) throw std::logic_error("no scripted answer for " + request.url);
    auto response = handler(request);
    if (response && (response->status() < 200 || response->status() > 299))
      throw platform::HttpStatusError(std::move(response));
    return response;
  }

  // Answers the next request.
  void then(Handler handler) {
    std::lock_guard lock(lock_);
    script_.push_back(std::move(handler));
  }
  // Answers the next request with a whole response (its URL: the request's).
  void then_respond(int status, std::string body, std::vector<std::pair<std::string, std::string>> headers = {}) {
    then([=](const platform::HttpsRequest& request) {
      return std::make_unique<FakeHttpsResponse>(status, body, headers, request.url);
    });
  }
  // Fails the next request before any response.
  void then_fail(platform::HttpsCause cause, int error_number = 0) {
    then([=](const platform::HttpsRequest&) -> std::unique_ptr<platform::HttpsResponse> {
      throw platform::HttpsError(cause, "scripted failure", error_number);
    });
  }

  std::vector<platform::HttpsRequest> requests() const {
    std::lock_guard lock(lock_);
    return requests_;
  }

  // Answers requests once the script is used up; none: such a request throws std::logic_error.
  Handler fallback;

 private:
  mutable std::mutex lock_;
  std::deque<Handler> script_;
  std::vector<platform::HttpsRequest> requests_;
};

}  // namespace test_support
