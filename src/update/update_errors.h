#pragma once
// Turning any failure of an update step into one short code, recording it in the audit log, and
// repeating file operations that the system refuses for a moment.
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace update {

// Waits the given seconds.
using Sleep = std::function<void(double)>;

// The code of a failure: an envelope or update failure's own code; "http_<status>" for an HTTP
// error status; "tls_certificate" and "network_timeout" for a request that failed so (or a
// timed-out system call); "file_permission" (EACCES, EPERM, Windows 5, 32, 33) and "disk_full"
// (ENOSPC) for operating-system failures; "network_error" for every other operating-system or
// request failure; "update_failed" for anything else. Never throws.
std::string error_code(const std::exception_ptr& error);

// The short name of a failure's type, as failure descriptions print it ("UpdateError", "OSError").
std::string failure_kind(const std::exception_ptr& error);

// Writes the "error" record {stage, code, kind, winerror, errno} and returns the code.
std::string record_error(std::string_view stage, const std::exception_ptr& error);

// For a failed try of retry_file: the seconds to wait before the next try (after writing the
// "file_retry" record), or nothing when the failure must reach the caller.
std::optional<double> file_retry_wait(const std::exception_ptr& error, int attempt, std::string_view stage);

// Runs `operation` up to six times while the system refuses it for access, sharing or locking,
// waiting 0.25 s times the try's number between tries; any other failure, and the sixth, passes.
template <class Operation>
auto retry_file(Operation&& operation, std::string_view stage, const Sleep& sleep) {
  for (int attempt = 0;; ++attempt) {
    try {
      return operation();
    } catch (...) {
      const std::optional<double> wait = file_retry_wait(std::current_exception(), attempt, stage);
      if (!wait) throw;
      sleep(*wait);
    }
  }
}

// The ordinary blocking sleep.
void blocking_sleep(double seconds);

}  // namespace update
