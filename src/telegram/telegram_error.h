#pragma once
// The failure of the Telegram bot: a short code and the wait the service asked for.
#include <string>

#include "core/errors.h"

namespace telegram {

class TelegramError : public core::CodedError {
 public:
  // The message is the code itself.
  explicit TelegramError(const std::string& code, int retry_after = 0)
      : core::CodedError(code, code), retry_after_(retry_after) {}
  // Whole seconds to wait before the next try; 0 when the service named none.
  int retry_after() const noexcept { return retry_after_; }

 private:
  int retry_after_;
};

}  // namespace telegram
