#pragma once
// The code of the core::CodedError an action raises, for tests that check failures by their code.
#include <functional>
#include <string>

#include "core/errors.h"

namespace test_support {

// The code of the CodedError that `action` raises, or "no error" when it returns.
inline std::string error_code_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const core::CodedError& error) {
    return error.code();
  }
  return "no error";
}

}  // namespace test_support
