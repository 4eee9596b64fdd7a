// The platform's HTTPS client on libcurl with OpenSSL.
#include <openssl/x509.h>

#include <cstdlib>
#include <system_error>

#include "platform/curl/curl_response.h"

namespace platform {
namespace {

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

  std::unique_ptr<HttpsResponse> open(const HttpsRequest& request) override {
    // The environment is read at every request, so a changed SSL_CERT_FILE applies at once.
    auto response = std::make_unique<curl_backend::CurlResponse>(request, default_trust(extra_ca_file_));
    response->wait_for_headers();
    if (response->status() < 200 || response->status() > 299) throw HttpStatusError(std::move(response));
    return response;
  }

 private:
  std::filesystem::path extra_ca_file_;
};

}  // namespace

std::unique_ptr<HttpsClient> make_https_client(const std::filesystem::path& extra_ca_file) {
  return std::make_unique<CurlHttpsClient>(extra_ca_file);
}

}  // namespace platform
