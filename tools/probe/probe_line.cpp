// qf-probe line X Y <png...>: the line-length reader at the hook anchor (X, Y) of the reference
// frame: the reading (null when nothing was read) and the reader's diagnostic.
#include <stdexcept>
#include <string>

#include "core/json.h"
#include "probe/probe.h"
#include "vision/detection.h"
#include "vision/line/line_length_vision.h"

namespace probe {
namespace {

int parse_coordinate(const std::string& text) {
  std::size_t used = 0;
  const int value = std::stoi(text, &used);
  if (used != text.size()) throw std::invalid_argument("not a whole number: " + text);
  return value;
}

}  // namespace

int line_command(const std::vector<std::string>& args) {
  if (args.size() < 3) throw std::invalid_argument("usage: qf-probe line X Y <png...>");
  const vision::Detection hook("hook", 1.0, parse_coordinate(args[0]), parse_coordinate(args[1]));
  vision::LineLengthVision reader;
  return for_each_frame({args.begin() + 2, args.end()}, "line", [&](const cv::Mat& picture) {
    const auto reading = reader.read(reference_frame(picture), hook);
    return core::Json{{"reading", reading ? *reading : core::Json(nullptr)},
                      {"diagnostic", reader.last_diagnostic().value_or(core::Json(nullptr))}};
  });
}

}  // namespace probe
