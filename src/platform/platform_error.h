#pragma once
// Failures of operating-system requests made by the platform layer.
#include <string>
#include <system_error>

#include "core/errors.h"

namespace platform {

// A failed request to the operating system: a short code naming the operation (for example
// "protect_failed") and the errno value behind it (0 when there is none).
class PlatformError : public core::CodedError {
 public:
  PlatformError(std::string code, const std::string& message, int error_number = 0)
      : core::CodedError(std::move(code), message), error_number_(error_number) {}
  int error_number() const noexcept { return error_number_; }

 private:
  int error_number_;
};

// Throws PlatformError(code) with the message "<what>: <system text of error_number>".
[[noreturn]] inline void throw_os_error(std::string code, const std::string& what, int error_number) {
  throw PlatformError(std::move(code), what + ": " + std::system_category().message(error_number), error_number);
}

}  // namespace platform
