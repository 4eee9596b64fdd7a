#pragma once
// The failures of the update road.
#include <optional>
#include <string>
#include <system_error>

#include "app/signed_envelope.h"

namespace update {

// A failure of an update step carrying one update error code, which is also its message.
// Being an EnvelopeError, a handler of envelope failures receives it too.
class UpdateError : public app::EnvelopeError {
 public:
  explicit UpdateError(const std::string& code) : app::EnvelopeError(code) {}
};

// An operating-system failure with the Windows error number it stands for, where one applies
// (never on Linux; tests set one to exercise the sharing rule of retry_file).
class OsError : public std::system_error {
 public:
  OsError(int error_number, std::optional<int> winerror, const std::string& what)
      : std::system_error(error_number, std::generic_category(), what), winerror_(winerror) {}
  std::optional<int> winerror() const noexcept { return winerror_; }

 private:
  std::optional<int> winerror_;
};

}  // namespace update
