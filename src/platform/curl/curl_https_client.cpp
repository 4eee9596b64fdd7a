// The platform's HTTPS client on libcurl with OpenSSL.
#include "platform/curl/curl_response.h"
#include "platform/curl/session_share.h"

namespace platform {
namespace {

constexpr int kMaxRedirects = 10;

bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The address a "Location" value names, read against the address that answered with it.
std::string resolve_location(const std::string& base, const std::string& location) {
  struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
  };
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  char* text = nullptr;
  if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK ||
      curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK)
    throw HttpsError(HttpsCause::kRefused, "HTTPS redirect refused: malformed address");
  std::string resolved(text);
  curl_free(text);
  return resolved;
}

class CurlHttpsClient final : public HttpsClient {
 public:
  explicit CurlHttpsClient(const std::filesystem::path& extra_ca_file) : trust_(extra_ca_file) {}

  // Redirects are followed here, one exchange per address, rather than inside curl: curl would
  // have to read each redirect's body to its end, and it learns that end from "Content-Length",
  // which this client reads itself. Only https addresses are opened, so a redirect to any other
  // scheme is refused.
  std::unique_ptr<HttpsResponse> open(const HttpsRequest& request) override {
    const curl_backend::TrustAndShare trust = trust_.current();
    HttpsRequest hop = request;
    for (int redirects = 0;; ++redirects) {
      auto response = std::make_unique<curl_backend::CurlResponse>(hop, trust);
      response->wait_for_headers();
      const std::string location = response->header("Location");
      if (request.follow_redirects && is_redirect(response->status()) && !location.empty()) {
        if (redirects == kMaxRedirects) throw HttpsError(HttpsCause::kOther, "HTTPS request: too many redirects");
        hop.url = resolve_location(hop.url, location);
        // As browsers do: 303 asks for a GET, and so do 301 and 302 after a POST.
        const int status = response->status();
        if (status == 303 || (hop.method == "POST" && (status == 301 || status == 302))) {
          hop.method = "GET";
          hop.body.clear();
        }
        continue;
      }
      if (response->status() < 200 || response->status() > 299) throw HttpStatusError(std::move(response));
      return response;
    }
  }

 private:
  curl_backend::TrustAndShareCache trust_;
};

}  // namespace

std::unique_ptr<HttpsClient> make_https_client(const std::filesystem::path& extra_ca_file) {
  return std::make_unique<CurlHttpsClient>(extra_ca_file);
}

}  // namespace platform
