#pragma once
// The engine entry's argument list: the worker's hidden switch and two options, each written as
// "--opt value" or "--opt=value"; the last of a repeated option wins.
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"

namespace engine {

struct EngineOptions {
  bool gui_control = false;           // --gui-control: started by the worker
  std::string fish_action = "keep";   // --fish-action keep|release
  std::optional<double> line_length;  // --line-length, through parse_line_length
};

// A refused argument list; the message says which argument and why.
class ArgumentError : public core::CodedError {
 public:
  explicit ArgumentError(const std::string& message) : core::CodedError("usage", message) {}
};

// `arguments` without the program path.
EngineOptions parse_engine_arguments(const std::vector<std::string>& arguments);

// "usage: <program> [--fish-action {keep,release}] [--line-length LINE_LENGTH]" (the switch is
// not shown).
std::string engine_usage(const std::string& program);

}  // namespace engine
