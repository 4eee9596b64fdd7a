#pragma once
// Failures inside a subsystem: exceptions that carry a short code.
#include <exception>
#include <stdexcept>
#include <string>

namespace core {

class CodedError : public std::runtime_error {
 public:
  CodedError(std::string code, const std::string& message)
      : std::runtime_error(message.empty() ? code : message), code_(std::move(code)) {}
  explicit CodedError(const std::string& code) : CodedError(code, code) {}
  const std::string& code() const noexcept { return code_; }

 private:
  std::string code_;
};

// "Kind: message" of a caught exception: the kind is the demangled dynamic type for standard
// exceptions and coded errors, "UnknownError" for anything else. Nested exceptions add a line
// "Caused by: Kind: message" each.
std::string describe(const std::exception_ptr& error);

// The current thread's call stack, one frame per line (best effort; empty when unavailable).
std::string stack_trace(int skip_frames = 1);

}  // namespace core
