#include "update/update_errors.h"

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "core/errors.h"
#include "platform/https_client.h"
#include "platform/platform_error.h"
#include "update/audit_log.h"
#include "update/update_error.h"

namespace update {
namespace {

constexpr int kFileTries = 6;

// What an operating-system failure says about itself.
struct OsFailure {
  int error_number = 0;  // 0: none
  std::optional<int> winerror;
};

std::optional<OsFailure> os_failure_of(const std::exception_ptr& error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const OsError& e) {
    return OsFailure{e.code().value(), e.winerror()};
  } catch (const std::system_error& e) {
    return OsFailure{e.code().value(), std::nullopt};
  } catch (const platform::PlatformError& e) {
    return OsFailure{e.error_number(), std::nullopt};
  } catch (...) {}
  return std::nullopt;
}

bool is_access_denied(const OsFailure& failure) {
  if (failure.error_number == EACCES || failure.error_number == EPERM) return true;
  return failure.winerror == 5 || failure.winerror == 32 || failure.winerror == 33;
}

core::Json number_or_null(std::optional<int> value) { return value ? core::Json(*value) : core::Json(nullptr); }

}  // namespace

std::string error_code(const std::exception_ptr& error) {
  try {
    if (!error) return "update_failed";
    std::rethrow_exception(error);
  } catch (const app::EnvelopeError& e) {
    return e.code();
  } catch (const platform::HttpStatusError& e) {
    return "http_" + std::to_string(e.status());
  } catch (const platform::HttpsError& e) {
    if (e.cause() == platform::HttpsCause::kCertificate) return "tls_certificate";
    if (e.cause() == platform::HttpsCause::kTimeout) return "network_timeout";
    return "network_error";
  } catch (...) {}
  if (const auto failure = os_failure_of(error)) {
    if (failure->error_number == ETIMEDOUT) return "network_timeout";
    if (is_access_denied(*failure)) return "file_permission";
    if (failure->error_number == ENOSPC) return "disk_full";
    return "network_error";
  }
  return "update_failed";
}

std::string failure_kind(const std::exception_ptr& error) {
  const std::string described = core::describe(error);
  return described.substr(0, std::min(described.find(':'), described.find('\n')));
}

std::string record_error(std::string_view stage, const std::exception_ptr& error) {
  const std::string code = error_code(error);
  const auto failure = os_failure_of(error);
  std::optional<int> error_number;
  if (failure && failure->error_number != 0) error_number = failure->error_number;
  audit("error", {{"stage", std::string(stage)},
                  {"code", code},
                  {"kind", failure_kind(error)},
                  {"winerror", number_or_null(failure ? failure->winerror : std::nullopt)},
                  {"errno", number_or_null(error_number)}});
  return code;
}

std::optional<double> file_retry_wait(const std::exception_ptr& error, int attempt, std::string_view stage) {
  const auto failure = os_failure_of(error);
  if (!failure || attempt >= kFileTries - 1 || !is_access_denied(*failure)) return std::nullopt;
  audit("file_retry",
        {{"stage", std::string(stage)}, {"attempt", attempt + 1}, {"winerror", number_or_null(failure->winerror)}});
  return 0.25 * (attempt + 1);
}

void blocking_sleep(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace update
