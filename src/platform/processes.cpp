// The game client rule: the same on every system, whichever backend reads the image names.
#include "platform/processes.h"

#include <algorithm>
#include <string>

namespace platform {

bool is_game_client_image(std::string_view image_name) {
  std::string lower(image_name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char ch) { return static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch); });
  return lower.starts_with("ng_") && lower.find("gameprocess") != std::string::npos;
}

}  // namespace platform
