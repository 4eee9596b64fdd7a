#include "update/request_failures.h"

#include <system_error>

#include "platform/https_client.h"
#include "platform/platform_error.h"

namespace update {

bool is_request_failure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const platform::HttpStatusError&) {
    return true;
  } catch (const platform::HttpsError&) {
    return true;
  } catch (const std::system_error&) {
    return true;
  } catch (const platform::PlatformError&) {
    return true;
  } catch (...) {}
  return false;
}

bool is_retried_status_failure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const platform::HttpStatusError& e) {
    const int s = e.status();
    return s == 408 || s == 429 || s == 500 || s == 502 || s == 503 || s == 504;
  } catch (...) {}
  return true;
}

}  // namespace update
