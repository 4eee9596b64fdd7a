#pragma once
// How the manifest request and the download sort the failures of one try.
#include <exception>

namespace update {

// A failure of the network, the operating system, an HTTP status or the HTTP exchange: the kinds
// a try records and may repeat. Anything else (a value or decoding failure) ends the step at once.
bool is_request_failure(const std::exception_ptr& error);

// False for an HTTP error status other than 408, 429, 500, 502, 503 and 504.
bool is_retried_status_failure(const std::exception_ptr& error);

}  // namespace update
