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

// "Kind: message" of a caught exception, as Python prints one ("Kind" alone for an empty message).
// Standard exceptions take Python's names: std::system_error (and std::filesystem::filesystem_error)
// "OSError", std::bad_alloc "MemoryError", std::invalid_argument and std::domain_error "ValueError",
// std::out_of_range "IndexError", std::overflow_error "OverflowError", other std::logic_error and
// std::runtime_error "RuntimeError", any other std::exception "Exception". Every other class derived
// from std::exception (CodedError and its subclasses included) shows its own name without
// namespaces ("EnvelopeError: ..."); a thrown non-exception is "UnknownError: thrown <type>".
// Nested exceptions (std::throw_with_nested) add one line "Caused by: Kind: message" each.
// A null pointer gives "NoneType: None", Python's text when no exception is being handled.
std::string describe(const std::exception_ptr& error);

// The "Kind" part of describe(): the exception's kind name alone ("OcrLanguageUnavailable",
// "OSError", "UnknownError"; "NoneType" for a null pointer).
std::string error_kind(const std::exception_ptr& error);

// The current thread's call stack, innermost first, one frame per line: "  #<n> <module>(<function>
// +<offset>) [<address>]" with demangled names (best effort: functions of an executable are named
// only when it exports its symbols; empty when no stack is available). skip_frames leaves out
// stack_trace itself (1) and as many callers again.
std::string stack_trace(int skip_frames = 1);

}  // namespace core
