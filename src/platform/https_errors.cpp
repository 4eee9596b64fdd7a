// The failures of the HTTPS client, shared by every backend and by the test fakes.
#include "platform/https_client.h"

namespace platform {
namespace {

const char* code_of(HttpsCause cause) {
  switch (cause) {
    case HttpsCause::kTimeout:
      return "https_timeout";
    case HttpsCause::kCertificate:
      return "https_certificate";
    case HttpsCause::kOs:
      return "https_os";
    case HttpsCause::kAborted:
      return "https_aborted";
    case HttpsCause::kDropped:
      return "https_dropped";
    case HttpsCause::kMalformed:
      return "https_malformed";
    case HttpsCause::kRefused:
      return "https_refused";
    case HttpsCause::kOther:
      break;
  }
  return "https_failed";
}

}  // namespace

HttpsError::HttpsError(HttpsCause cause, const std::string& message, int error_number)
    : core::CodedError(code_of(cause), message), cause_(cause), error_number_(error_number) {}

HttpStatusError::HttpStatusError(std::unique_ptr<HttpsResponse> response)
    : core::CodedError("http_status", "HTTP status " + std::to_string(response->status())),
      status_(response->status()),
      response_(std::move(response)) {}

}  // namespace platform
