// The platform's HTTPS client on libcurl with OpenSSL.
#include <openssl/x509.h>

#include <cstdlib>
#include <system_error>

#include "platform/curl/curl_response.h"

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

// OpenSSL's default trust locations, as the environment may name them (SSL_CERT_FILE,
// SSL_CERT_DIR); a location that does not exist is left out.
curl_backend::TrustStore default_trust(const std::filesystem::path& extra_ca_file) {
  auto pick = [](const char* env_name, const char* fallback) -> std::string {
    const char* from_env = env_name ? std::getenv(env_name) : nullptr;
    return (from_env && *from_env) ? from_env : (fallback ? fallback : "");
  };
  curl_backend::TrustStore trust;
  std::error_code ignored;
  trust.ca_file = pick(X509_get_default_cert_file_env(), X509_get_default_cert_file());
  if (trust.ca_file.empty() || !std::filesystem::is_regular_file(trust.ca_file, ignored)) trust.ca_file.clear();
  trust.ca_dir = pick(X509_get_default_cert_dir_env(), X509_get_default_cert_dir());
  if (trust.ca_dir.empty() || !std::filesystem::is_directory(trust.ca_dir, ignored)) trust.ca_dir.clear();
  trust.extra_ca_file = extra_ca_file.string();
  return trust;
}

class CurlHttpsClient final : public HttpsClient {
 public:
  explicit CurlHttpsClient(const std::filesystem::path& extra_ca_file) : extra_ca_file_(extra_ca_file) {}

  // Redirects are followed here, one exchange per address, rather than inside curl: curl would
  // have to read each redirect's body to its end, and it learns that end from "Content-Length",
  // which this client reads itself. Only https addresses are opened, so a redirect to any other
  // scheme is refused.
  std::unique_ptr<HttpsResponse> open(const HttpsRequest& request) override {
    // The environment is read at every request, so a changed SSL_CERT_FILE applies at once.
    const curl_backend::TrustStore trust = default_trust(extra_ca_file_);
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
  std::filesystem::path extra_ca_file_;
};

}  // namespace

std::unique_ptr<HttpsClient> make_https_client(const std::filesystem::path& extra_ca_file) {
  return std::make_unique<CurlHttpsClient>(extra_ca_file);
}

}  // namespace platform
