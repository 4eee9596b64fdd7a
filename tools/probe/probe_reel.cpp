// qf-probe reel X Y <png...>: the one-frame reel detection at the reel anchor (X, Y) of each frame
// (scaled to the 1920 x 1080 reference frame first), with its diagnostic map:
//   {"file": ..., "reel": {"reading": {...} or {}, "diagnostic": {"reason": ..., ...}}}
#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/json.h"
#include "probe/probe.h"
#include "vision/reel/reel_detection.h"

namespace probe {

int reel_command(const std::vector<std::string>& args);

namespace {

int parse_coordinate(const std::string& text, const char* name) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end)
    throw std::invalid_argument(std::string("reel: ") + name + " must be an integer, not \"" + text + "\"");
  return value;
}

}  // namespace

int reel_command(const std::vector<std::string>& args) {
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: qf-probe reel X Y <png...>\n");
    return 2;
  }
  const int x = parse_coordinate(args[0], "X");
  const int y = parse_coordinate(args[1], "Y");
  const std::vector<std::string> files(args.begin() + 2, args.end());
  return for_each_frame(files, "reel", [x, y](const cv::Mat& picture) {
    core::Json diagnostic = core::Json::object();
    core::Json reading = vision::detect_reel(reference_frame(picture), x, y, {}, &diagnostic);
    core::Json result = core::Json::object();
    result["reading"] = std::move(reading);
    result["diagnostic"] = std::move(diagnostic);
    return result;
  });
}

}  // namespace probe
