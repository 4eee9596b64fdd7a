#pragma once
// One entry of a two-language text table of the window: its key and its Ukrainian and Russian texts.
#include <string_view>

namespace gui {

struct TextRow {
  std::string_view key;
  std::string_view uk;
  std::string_view ru;
};

}  // namespace gui
