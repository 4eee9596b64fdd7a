#include "core/errors.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>
#include <typeinfo>

namespace core {
namespace {

std::string demangle(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> text(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  return status == 0 && text ? std::string(text.get()) : std::string(mangled);
}

// "a::b::Name<x::y>" -> "Name<x::y>": drops the namespaces of the outer name only.
std::string without_namespace(std::string_view name) {
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '<' || c == '(') ++depth;
    else if (c == '>' || c == ')') --depth;
    else if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') start = i + 2;
  }
  return std::string(name.substr(start));
}

// std::throw_with_nested wraps the thrown type in std::_Nested_exception<T>; the kind is T's.
std::string_view unwrap_nested_type(std::string_view name) {
  constexpr std::string_view kWrapper = "std::_Nested_exception<";
  if (name.starts_with(kWrapper) && name.ends_with('>')) {
    return name.substr(kWrapper.size(), name.size() - kWrapper.size() - 1);
  }
  return name;
}

// Python's names for the standard exception families (most specific first).
const char* standard_kind(const std::exception& e) {
  if (dynamic_cast<const std::system_error*>(&e)) return "OSError";
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "MemoryError";
  if (dynamic_cast<const std::invalid_argument*>(&e)) return "ValueError";
  if (dynamic_cast<const std::domain_error*>(&e)) return "ValueError";
  if (dynamic_cast<const std::out_of_range*>(&e)) return "IndexError";
  if (dynamic_cast<const std::overflow_error*>(&e)) return "OverflowError";
  if (dynamic_cast<const std::logic_error*>(&e)) return "RuntimeError";
  if (dynamic_cast<const std::runtime_error*>(&e)) return "RuntimeError";
  return "Exception";
}

std::string kind_of(const std::exception& e) {
  const std::string full = demangle(typeid(e).name());
  const std::string_view type = unwrap_nested_type(full);
  if (type.starts_with("std::")) return standard_kind(e);
  return without_namespace(type);
}

std::string kind_and_message(const std::string& kind, const std::string& message) {
  return message.empty() ? kind : kind + ": " + message;
}

void describe_into(std::string& out, const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    out += kind_and_message(kind_of(e), e.what());
    if (const auto* nested = dynamic_cast<const std::nested_exception*>(&e)) {
      if (std::exception_ptr cause = nested->nested_ptr()) {
        out += "\nCaused by: ";
        describe_into(out, cause);
      }
    }
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    out += kind_and_message("UnknownError", type ? "thrown " + demangle(type->name()) : "");
  }
}

// "module(mangled+0x1f) [0xaddr]" -> "module(demangled+0x1f) [0xaddr]".
std::string readable_frame(const char* symbol) {
  std::string_view line(symbol);
  const std::size_t open = line.find('(');
  const std::size_t plus = line.find('+', open == std::string_view::npos ? 0 : open);
  if (open == std::string_view::npos || plus == std::string_view::npos || plus == open + 1) {
    return std::string(line);
  }
  const std::string mangled(line.substr(open + 1, plus - open - 1));
  return std::string(line.substr(0, open + 1)) + demangle(mangled.c_str()) + std::string(line.substr(plus));
}

}  // namespace

std::string describe(const std::exception_ptr& error) {
  if (!error) return "NoneType: None";  // what Python prints when no exception is being handled
  std::string out;
  describe_into(out, error);
  return out;
}

std::string error_kind(const std::exception_ptr& error) {
  if (!error) return "NoneType";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return kind_of(e);
  } catch (...) {
    return "UnknownError";
  }
}

std::string stack_trace(int skip_frames) {
  constexpr int kMaxFrames = 128;
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  if (count <= 0) return {};
  std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
  if (!symbols) return {};
  std::string out;
  const int first = skip_frames < 0 ? 0 : skip_frames;
  for (int i = first; i < count; ++i) {
    if (!out.empty()) out += '\n';
    out += "  #" + std::to_string(i - first) + ' ' + readable_frame(symbols.get()[i]);
  }
  return out;
}

}  // namespace core
