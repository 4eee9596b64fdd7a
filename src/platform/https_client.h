#pragma once
// HTTPS requests with certificate and host-name checks always on. A request opens a pull-style
// response: the final status and URL and the headers are known once `open` returns; the body is
// read block by block, so memory stays about one block whatever the body's length.
//
// A declared "Content-Length" ends the body; one that is no number is not the client's failure:
// the response reaches the caller, header and all, and its body ends with the connection (or
// its last chunk).
//
// The time-out bounds connecting and each wait for bytes, never the whole transfer. A set abort
// event ends any wait at once. No failure text holds the URL (a bot URL carries its
// token), and the transport library's own error text is never put into one.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/errors.h"

namespace core {
class Event;
}

namespace platform {

struct HttpsRequest {
  std::string method = "GET";  // "GET", or "POST" with `body`
  std::string url;
  // Sent in this order, as given.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Connecting and each wait for bytes, in seconds.
  double timeout_seconds = 15.0;
  // Off: a redirect status is the final status (and so an HttpStatusError).
  bool follow_redirects = true;
  // Set by another thread to end the request: any wait ends with HttpsError cause kAborted.
  core::Event* abort = nullptr;
};

// The body of a response whose headers have arrived.
class HttpsResponse {
 public:
  virtual ~HttpsResponse() = default;
  // The final status (after redirects, when they are followed).
  virtual int status() const = 0;
  // The final URL: the request's URL text when no redirect was followed.
  virtual std::string url() const = 0;
  // The value of the last header of that name (compared without regard to case), or `fallback`.
  virtual std::string header(std::string_view name, std::string_view fallback = {}) const = 0;
  // Up to `max_bytes` more bytes of the body; empty at its end. Throws HttpsError on a time-out
  // (kTimeout), an abort (kAborted) or a connection that ends before the body does (kDropped).
  virtual std::string read(std::size_t max_bytes) = 0;
  // Lets go of the connection; later reads give nothing. Also done by the destructor.
  virtual void close() = 0;
};

// Why a request failed.
enum class HttpsCause {
  kTimeout,      // connecting, or a wait for bytes, took longer than the time-out
  kCertificate,  // the peer's certificate or host name was refused
  kOs,           // an operating-system failure; `error_number` holds its errno
  kAborted,      // the request's abort event was set
  kDropped,      // the connection ended before the response did
  kMalformed,    // the response was not valid HTTP
  kRefused,      // the request was refused before anything was sent (for example not https)
  kOther,        // name resolution, TLS set-up and every other failure
};

// A failed request. code(): "https_timeout", "https_certificate", "https_os", "https_aborted",
// "https_dropped", "https_malformed", "https_refused" or "https_failed".
class HttpsError : public core::CodedError {
 public:
  HttpsError(HttpsCause cause, const std::string& message, int error_number = 0);
  HttpsCause cause() const noexcept { return cause_; }
  int error_number() const noexcept { return error_number_; }

 private:
  HttpsCause cause_;
  int error_number_;
};

// The final status lies outside 200..299. The response stays readable for its body.
// code(): "http_status".
class HttpStatusError : public core::CodedError {
 public:
  explicit HttpStatusError(std::unique_ptr<HttpsResponse> response);
  int status() const noexcept { return status_; }
  // The response, for its headers and body (shared, so that copies of the error stay valid).
  HttpsResponse& response() const noexcept { return *response_; }

 private:
  int status_;
  std::shared_ptr<HttpsResponse> response_;
};

class HttpsClient {
 public:
  virtual ~HttpsClient() = default;
  // Sends the request and waits for the final response's headers. Throws HttpStatusError for a
  // final status outside 200..299 and HttpsError for every other failure.
  virtual std::unique_ptr<HttpsResponse> open(const HttpsRequest& request) = 0;
};

// The platform's client. Trust: OpenSSL's default CA file and folder (so SSL_CERT_FILE and
// SSL_CERT_DIR apply), plus `extra_ca_file` when given, loaded once and shared by the client's
// requests until one of those names or files changes. Each request has a connection of its own.
// Peer and host checks cannot be turned off.
std::unique_ptr<HttpsClient> make_https_client(const std::filesystem::path& extra_ca_file = {});

}  // namespace platform
