#include "sim_options.h"

#include <charconv>

namespace simgame {

const char* const kUsage =
    "usage: ng_sim_gameprocess [--display NAME] [--x N] [--y N] [--width N] [--height N]\n"
    "                          [--image PNG | --color RRGGBB] [--log PATH] [--title TEXT] [--focus]\n";

namespace {

bool parse_int(const std::string& text, int& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

bool parse_color(const std::string& text, std::array<int, 3>& out) {
  if (text.size() != 6) return false;
  for (int i = 0; i < 3; ++i) {
    const char* begin = text.data() + 2 * i;
    auto [ptr, ec] = std::from_chars(begin, begin + 2, out[i], 16);
    if (ec != std::errc() || ptr != begin + 2) return false;
  }
  return true;
}

}  // namespace

std::optional<SimOptions> parse_options(const std::vector<std::string>& args, std::string& error) {
  SimOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "--focus") {
      o.focus = true;
      continue;
    }
    if (i + 1 >= args.size()) {
      error = "missing value after " + name;
      return std::nullopt;
    }
    const std::string& value = args[++i];
    bool ok = true;
    if (name == "--display") o.display = value;
    else if (name == "--x") ok = parse_int(value, o.x);
    else if (name == "--y") ok = parse_int(value, o.y);
    else if (name == "--width") ok = parse_int(value, o.width) && o.width > 0;
    else if (name == "--height") ok = parse_int(value, o.height) && o.height > 0;
    else if (name == "--image") o.image = value;
    else if (name == "--color") ok = parse_color(value, o.color);
    else if (name == "--log") o.log = value;
    else if (name == "--title") o.title = value;
    else ok = false;
    if (!ok) {
      error = "bad option " + name + " " + value;
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace simgame
