#include "engine/run/engine_arguments.h"

#include <cctype>
#include <exception>

#include "engine/control/line_length.h"

namespace engine {
namespace {

constexpr const char* kGuiControl = "--gui-control";
constexpr const char* kFishAction = "--fish-action";
constexpr const char* kLineLength = "--line-length";

// A token that starts with '-' is an option unless it reads as a negative number.
bool looks_like_option(const std::string& token) {
  if (token.size() < 2 || token[0] != '-') return false;
  bool digits = false;
  bool point = false;
  for (std::size_t i = 1; i < token.size(); ++i) {
    const char c = token[i];
    if (std::isdigit(static_cast<unsigned char>(c))) digits = true;
    else if (c == '.' && !point) point = true;
    else return true;
  }
  return !digits;
}

void take_fish_action(EngineOptions& options, const std::string& value) {
  if (value != "keep" && value != "release") {
    throw ArgumentError(std::string("argument ") + kFishAction + ": invalid choice: '" + value +
                        "' (choose from 'keep', 'release')");
  }
  options.fish_action = value;
}

void take_line_length(EngineOptions& options, const std::string& value) {
  try {
    options.line_length = parse_line_length(std::string_view(value));
  } catch (const std::exception& refusal) {
    throw ArgumentError(std::string("argument ") + kLineLength + ": " + refusal.what());
  }
}

}  // namespace

EngineOptions parse_engine_arguments(const std::vector<std::string>& arguments) {
  EngineOptions options;
  std::string unrecognized;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& token = arguments[i];
    const std::size_t equals = token.find('=');
    const std::string name = token.rfind("--", 0) == 0 ? token.substr(0, equals) : token;
    if (name == kGuiControl) {
      if (equals != std::string::npos) {
        throw ArgumentError(std::string("argument ") + kGuiControl + ": ignored explicit argument '" +
                            token.substr(equals + 1) + "'");
      }
      options.gui_control = true;
      continue;
    }
    if (name == kFishAction || name == kLineLength) {
      std::string value;
      if (equals != std::string::npos) {
        value = token.substr(equals + 1);
      } else if (i + 1 < arguments.size() && !looks_like_option(arguments[i + 1])) {
        value = arguments[++i];
      } else {
        throw ArgumentError("argument " + name + ": expected one argument");
      }
      if (name == kFishAction) take_fish_action(options, value);
      else take_line_length(options, value);
      continue;
    }
    unrecognized += (unrecognized.empty() ? "" : " ") + token;
  }
  if (!unrecognized.empty()) throw ArgumentError("unrecognized arguments: " + unrecognized);
  return options;
}

std::string engine_usage(const std::string& program) {
  return "usage: " + program + " [--fish-action {keep,release}] [--line-length LINE_LENGTH]";
}

}  // namespace engine
