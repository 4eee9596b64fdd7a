#include "update/transport.h"

#include <algorithm>
#include <cctype>

#include "core/clock.h"
#include "core/threads.h"
#include "core/version.h"
#include "update/update_error.h"

namespace update {
namespace {

bool same_header_name(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

Transport::Transport(Opener opener, std::shared_ptr<core::Event> cancel, Sleep sleep, core::Clock* clock)
    : opener_(std::move(opener)),
      cancel_(cancel ? std::move(cancel) : std::make_shared<core::Event>()),
      sleep_(std::move(sleep)),
      clock_(clock ? clock : &core::SteadyClock::instance()) {
  if (!opener_) {
    std::shared_ptr<platform::HttpsClient> client = platform::make_https_client();
    opener_ = [client](const platform::HttpsRequest& request) { return client->open(request); };
  }
  if (!sleep_) {
    sleep_ = [event = cancel_](double seconds) { event->wait(seconds); };
  }
}

void Transport::pause(int attempt) {
  if (cancel_->is_set()) throw UpdateError("update_cancelled");
  sleep_(static_cast<double>(std::min(1 << std::min(attempt, 3), 8)));
}

platform::HttpsRequest Transport::request(const std::string& url, const HeaderList& extra) const {
  platform::HttpsRequest request;
  request.url = url;
  static const std::string user_agent = std::string("QUORVA-FISH/") + core::kVersion + " (Windows)";
  request.headers = {{"User-Agent", user_agent}, {"Accept-Encoding", "identity"}};
  for (const auto& [name, value] : extra) {
    auto same = std::find_if(request.headers.begin(), request.headers.end(),
                             [&](const auto& header) { return same_header_name(header.first, name); });
    if (same != request.headers.end()) {
      same->second = value;
    } else {
      request.headers.emplace_back(name, value);
    }
  }
  return request;
}

std::unique_ptr<platform::HttpsResponse> Transport::open(platform::HttpsRequest request, double timeout_seconds) {
  request.timeout_seconds = timeout_seconds;
  request.abort = cancel_.get();
  try {
    return opener_(request);
  } catch (const platform::HttpsError& e) {
    // A cancelled update ends as such; a request the client refuses (a redirect to plain http,
    // an address that is not https) breaks the update's rules and is never retried.
    if (e.cause() == platform::HttpsCause::kAborted) throw UpdateError("update_cancelled");
    if (e.cause() == platform::HttpsCause::kRefused) throw UpdateError("invalid_update");
    throw;
  }
}

std::string Transport::read_some(platform::HttpsResponse& response, std::size_t max_bytes) {
  try {
    return response.read(max_bytes);
  } catch (const platform::HttpsError& e) {
    if (e.cause() == platform::HttpsCause::kAborted) throw UpdateError("update_cancelled");
    throw;
  }
}

}  // namespace update
